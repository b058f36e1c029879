#!/usr/bin/env bash
# The source package (scripts/source-package.sh): two runs give the same
# bytes, and unpacked in a temporary folder it builds the 32-bit DLL with
# the mingw-w64 toolchain, with no network and no apt (fetch-tremor.sh
# takes the bundled archives). The DLL it builds is checked as the tree's
# own is and, given a build of the tree, must be the same bytes as its DLL:
# it is written to the same folder of its build, since the linker derives a
# DLL's image base from the path it writes it to.
# Usage: source_package_test.sh SOURCE_DIR VERSION [BUILD_DIR ORVANE.DLL]
set -euo pipefail
usage="usage: $0 SOURCE_DIR VERSION [BUILD_DIR ORVANE.DLL]"
root=$(cd "${1:?$usage}" && pwd)
version=${2:?$usage}
reference=${4:-}
folder=""
[ -z "$reference" ] || folder=$(realpath --relative-to="${3:?$usage}" "$(dirname "$reference")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
name=orvane-$version-source.tar.gz

"$root/scripts/source-package.sh" "$version" "$work/first" >/dev/null
"$root/scripts/source-package.sh" "$version" "$work/second" >/dev/null
cmp "$work/first/$name" "$work/second/$name" || { echo "FAIL: two runs give different packages" >&2; exit 1; }
echo "two runs: $(sha256sum < "$work/first/$name" | cut -d' ' -f1)"

mkdir "$work/unpacked"
tar -xzf "$work/first/$name" -C "$work/unpacked"
tree=$work/unpacked/orvane-$version
# Any call of apt fails the test; without a network, nothing can be fetched
# another way either (where the system lets a user make a namespace).
mkdir "$work/no-apt"
for tool in apt apt-get apt-cache; do
  printf '#!/bin/sh\necho "%s called: $*" >> "%s"\nexit 1\n' "$tool" "$work/apt-called" > "$work/no-apt/$tool"
  chmod +x "$work/no-apt/$tool"
done
isolate=()
if unshare -rn true 2>/dev/null; then
  isolate=(unshare -rn)
else
  echo "note: no network namespace here; apt is blocked"
fi
build() {
  set -euo pipefail
  cd "$tree"
  scripts/fetch-tremor.sh build/decoder-sources
  cmake -Wno-dev -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE="$tree/cmake/toolchain-mingw-i686.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DORVANE_DECODER_SOURCES="$tree/build/decoder-sources" -DORVANE_TESTS=OFF \
    ${folder:+-DCMAKE_RUNTIME_OUTPUT_DIRECTORY="$tree/build/windows/$folder"} >/dev/null
  cmake --build build/windows -j"${ORVANE_JOBS:-4}" --target orvane >/dev/null
}
export -f build
export tree folder
if ! PATH="$work/no-apt:$PATH" "${isolate[@]}" bash -c build; then
  echo "FAIL: the unpacked source package does not build the DLL" >&2
  exit 1
fi
[ ! -e "$work/apt-called" ] || { echo "FAIL: the build called apt: $(cat "$work/apt-called")" >&2; exit 1; }
[ ! -e "$tree/build/decoder-sources/downloads" ] || { echo "FAIL: fetch-tremor.sh did not take the bundled sources" >&2; exit 1; }

dll=$tree/build/windows/${folder:-.}/orvane.dll
"$root/tests/windows/check_dll.sh" "$dll" i686 "$version"
if [ -n "$reference" ]; then
  cmp "$dll" "$reference" || { echo "FAIL: the DLL built from the source package differs from $reference" >&2; exit 1; }
  echo "the same bytes as $reference"
fi
