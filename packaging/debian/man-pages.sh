#!/bin/sh
# Writes orvane-play.1 and orvane-info.1 into OUT with help2man, from the
# tools' --help and --version (and the NAME and SEE ALSO of
# debian/TOOL.h2m). help2man reads the synopsis from a line starting
# "Usage:", so the tools' "usage:" is given to it capitalised.
# Usage: debian/man-pages.sh TOOLS_DIR OUT
set -eu
tools=$(cd "$1" && pwd)
out=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
for tool in orvane-play orvane-info; do
  cat > "$work/$tool" <<WRAPPER
#!/bin/sh
text=\$("$tools/$tool" "\$@") || exit \$?
printf '%s\\n' "\$text" | sed '1s/^usage:/Usage:/'
WRAPPER
  chmod +x "$work/$tool"
  help2man --no-info --no-discard-stderr --section=1 --include="$here/$tool.h2m" \
    --output="$out/$tool.1" "$work/$tool"
done
