#!/usr/bin/env bash
# Makes the developer's zip of one Windows build: the tree `cmake --install
# --strip` makes of it (the DLL and its debug file, header, import libraries,
# CMake package and .pc, the example, guide, README, CHANGELOG, licences),
# with SHA256SUMS of every other file, every time stamp SOURCE_DATE_EPOCH,
# fixed permissions and sorted entries, so one commit gives the same bytes.
# Prints the zip's path.
# Usage: SOURCE_DATE_EPOCH=... windows-zip.sh BUILD-DIR STAGE-DIR OUT-DIR
set -euo pipefail
build=${1:?usage: $0 BUILD-DIR STAGE-DIR OUT-DIR}
stage=${2:?}
out=$(mkdir -p "${3:?}" && cd "$3" && pwd)
: "${SOURCE_DATE_EPOCH:?set SOURCE_DATE_EPOCH}"
export TZ=UTC LC_ALL=C

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
kind=x86
grep -qx 'set(CMAKE_SYSTEM_PROCESSOR "x86_64")' "$build"/CMakeFiles/*/CMakeSystem.cmake && kind=x64
name=orvane-$version-windows-$kind
rm -rf "${stage:?}/$name" "$out/$name.zip"
mkdir -p "$stage"
cmake --install "$build" --prefix "$stage/$name" --strip >/dev/null
# The sums of every other file (written after, so not of themselves).
(cd "$stage/$name" && find . -type f | sed 's|^\./||' | sort | xargs -d '\n' sha256sum) > "$stage/SHA256SUMS.$name"
mv "$stage/SHA256SUMS.$name" "$stage/$name/SHA256SUMS"
find "$stage/$name" -type d -exec chmod 755 {} +
find "$stage/$name" -type f -exec chmod 644 {} +
find "$stage/$name" -type f \( -name '*.dll' -o -name '*.exe' \) -exec chmod 755 {} +
find "$stage/$name" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
# -X: no owners or extra time fields; -D: no folder entries.
(cd "$stage" && find "$name" -type f | sort | zip -q -X -D -9 "$out/$name.zip" -@)
echo "$out/$name.zip"
