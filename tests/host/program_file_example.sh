#!/usr/bin/env bash
# Installs the library into a scratch prefix and builds the documented example
# of a Windows program's file as a module against that install alone, then
# runs it on a tool-built program file. Arguments: BUILD_DIR DOC PROGRAM
set -euo pipefail
build=$1
readme=$2
program=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cxx=${CXX:-c++}

cmake --install "$build" --prefix "$work/prefix" >/dev/null
pcdir=$(ls -d "$work"/prefix/lib*/pkgconfig | head -n 1)
export PKG_CONFIG_PATH="$pcdir"

awk '/^```cpp program-file/ {code = 1; next} code && /^```/ {exit} code' "$readme" > "$work/example.cpp"
[ -s "$work/example.cpp" ] || { echo "no program-file example in $readme" >&2; exit 1; }
# shellcheck disable=SC2046
$cxx -std=c++17 -Wall -Wextra -Werror -o "$work/example" "$work/example.cpp" $(pkg-config --cflags --libs orvane) \
  -Wl,-rpath,"$(dirname "$pcdir")"
"$work/example" "$program"
echo "the documented program-file example plays $program"
