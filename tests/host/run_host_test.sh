#!/usr/bin/env bash
# Installs the library into a scratch prefix, builds host.cpp against the
# installed header and shared library alone, and runs it on a sound made by
# the demo tool. Arguments: BUILD_DIR DEMO_SOUNDS_TOOL
set -euo pipefail
build=$1
demo_tool=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
libdir=$(ls -d "$work"/prefix/lib*/pkgconfig | head -n 1)
flags=$(PKG_CONFIG_PATH="$libdir" pkg-config --define-variable=prefix="$work/prefix" --cflags --libs orvane)
# shellcheck disable=SC2086
${CXX:-c++} -std=c++17 -Wall -Wextra -o "$work/host" "$here/host.cpp" $flags -Wl,-rpath,"$(dirname "$libdir")"

"$demo_tool" "$work" >/dev/null
# No sound card here: OpenAL's output that discards the sound in real time.
ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null} "$work/host" "$work/click.wav" 0.06
