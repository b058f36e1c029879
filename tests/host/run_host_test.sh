#!/usr/bin/env bash
# Installs the library into a scratch prefix and builds hosts against that
# install alone, with no extra flags: the live host and the offline host
# through pkg-config, the offline host through CMake's package, and the
# README's Linux example. Arguments: BUILD_DIR DEMO_SOUNDS_TOOL README
set -euo pipefail
build=$1
demo_tool=$2
readme=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cxx=${CXX:-c++}

cmake --install "$build" --prefix "$work/prefix" >/dev/null
pcdir=$(ls -d "$work"/prefix/lib*/pkgconfig | head -n 1)
export PKG_CONFIG_PATH="$pcdir"
flags=$(pkg-config --cflags --libs orvane)
rpath=-Wl,-rpath,"$(dirname "$pcdir")"

echo "== each installed header compiles on its own"
for header in IOrvane.h orvane_module.h orvane_loopback.h; do
  # shellcheck disable=SC2086
  echo "#include <$header>" | $cxx -std=c++17 -Wall -Wextra -Werror -fsyntax-only -x c++ - $(pkg-config --cflags orvane)
done

"$demo_tool" "$work" >/dev/null
mkdir -p "$work/module/WAVE"
cp "$work/click.wav" "$work/module/WAVE/click.wav"
cp "$work/melody.ogg" "$work/module/"

echo "== hosts through pkg-config"
# shellcheck disable=SC2086
$cxx -std=c++17 -Wall -Wextra -o "$work/host" "$here/host.cpp" $flags $rpath
# shellcheck disable=SC2086
$cxx -std=c++17 -Wall -Wextra -o "$work/render_host" "$here/render_host.cpp" $flags $rpath
# No sound card here: OpenAL's output that discards the sound in real time.
ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null} "$work/host" "$work/click.wav" 0.06
"$work/render_host" "$work/module"

echo "== host through CMake's package"
CXX=$cxx cmake -S "$here" -B "$work/cmake-host" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/cmake-host" >/dev/null
"$work/cmake-host/render_host" "$work/module"

echo "== the README's Linux host example"
awk '/^## Linux host/ {part = 1} part && /^```cpp/ {code = 1; next} code && /^```/ {exit} code' "$readme" \
  > "$work/example.cpp"
[ -s "$work/example.cpp" ] || { echo "no example under '## Linux host' in $readme" >&2; exit 1; }
# shellcheck disable=SC2086
$cxx -std=c++17 -Wall -Wextra -o "$work/example" "$work/example.cpp" $flags $rpath
(cd "$work/module" && "$work/example")
