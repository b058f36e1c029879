#!/usr/bin/env bash
# Installs a build as its package does (cmake --install) into a temporary
# prefix and checks its notices (check_notices.sh); then shows that the
# check catches each way a package has gone wrong: a named file missing, a
# licence's text absent, a file under a name the notice does not give.
# Usage: notices_test.sh BUILD_DIR linux|windows VERSION
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR linux|windows VERSION}
system=${2:?}
version=${3:?}
check=$(dirname "$0")/check_notices.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/package" >/dev/null
"$check" "$work/package" "$system" "$version"

folder=licenses; [ "$system" = linux ] && folder=share/doc/orvane/licenses
first=$(cd "$work/package/$folder" && ls | head -n 1)
copying=$(cd "$work/package/$folder" && ls | grep -- -COPYING | head -n 1)
breakages=("rm -- $first" ": > $copying" "mv -- $first COPYING.$first")
for breakage in "${breakages[@]}"; do
  rm -rf "$work/broken"
  cp -a "$work/package" "$work/broken"
  (cd "$work/broken/$folder" && eval "$breakage")
  if "$check" "$work/broken" "$system" "$version" >/dev/null 2>&1; then
    echo "FAIL: the check passes a package after: $breakage" >&2
    exit 1
  fi
done
echo "the check fails each broken copy: ${#breakages[@]}"
