#!/usr/bin/env bash
# The commands the README and docs/ give, held to the tree: every script and
# built program they name exists, and every option of the tools they list is
# one the tool's --help gives. A command whose script or program has moved,
# or an option that was renamed, fails here before a reader meets it.
# Usage: docs_commands.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source=$1
build=$2
fail() { echo "docs_commands: $*" >&2; exit 1; }

checked=0
for doc in "$source"/README.md "$source"/docs/*.md; do
  # Commands are the indented lines of a page, outside its code blocks.
  while IFS= read -r command; do
    word=${command%% *}
    case "$word" in
      scripts/*) [ -x "$source/$word" ] || fail "$(basename "$doc"): $word is no script of the tree" ;;
      build/release/*) [ -x "$build/${word#build/release/}" ] || fail "$(basename "$doc"): $word is not built" ;;
      *) continue ;;
    esac
    checked=$((checked + 1))
  done < <(awk '/^```/ {fence = !fence; next} !fence && /^    [^ ]/ {sub(/^    /, ""); print}' "$doc")
done
[ "$checked" -gt 0 ] || fail "no command found in the docs"

# The options docs/tools.md lists in its tables and text, against --help.
for tool in orvane-play orvane-info; do
  help=$("$build/tools/$tool" --help)
  while IFS= read -r option; do
    grep -qF -- "$option" <<<"$help" || fail "docs/tools.md gives $option, which $tool --help does not know"
  done < <(grep -oE '`--[a-z-]+' "$source/docs/tools.md" | tr -d '`' | sort -u |
           grep -vxE -- '--(help|version)' | while read -r o; do
             # An option belongs to the tool whose section names it.
             awk -v t="$tool" '/^## / {in_tool = index($0, t) > 0} in_tool' "$source/docs/tools.md" | grep -qF -- "\`$o" && echo "$o"
           done)
done
echo "docs_commands: $checked commands and the tools' options hold"
