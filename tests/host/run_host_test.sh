#!/usr/bin/env bash
# Installs the library as the README's Linux steps say (into $HOME/orvane,
# with HOME a scratch folder) and builds hosts against that install alone:
# the README's example with the README's own pkg-config line, run without
# LD_LIBRARY_PATH; the live and offline hosts through pkg-config; the
# offline host through CMake's package. Checks what is installed (our
# headers, the shared library, the tools and the notices; no internal archive
# and no stand-in header), that the headers compile alone and beside X11's,
# and that the README's uninstall step leaves no file behind.
# Arguments: BUILD_DIR DEMO_SOUNDS_TOOL README
set -euo pipefail
build=$(cd "$1" && pwd)
demo_tool=$2
readme=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cxx=${CXX:-c++}
fail() { echo "FAILED: $*" >&2; exit 1; }

# The README's indented command lines under "## Linux host", with its build
# folder standing for this one.
readme_step() {
  awk '/^## / {part = ($0 == "## Linux host")} part && /^    [^ ]/ {sub(/^    /, ""); print}' "$readme" |
    grep -E "$1" | head -n 1 | sed "s|build/release|$build|g"
}
install_step=$(readme_step '^cmake --install ')
build_step=$(readme_step '^c\+\+ host\.cpp ')
uninstall_step=$(readme_step 'install_manifest\.txt')
[ -n "$install_step" ] && [ -n "$build_step" ] && [ -n "$uninstall_step" ] ||
  fail "the install, build and uninstall steps under '## Linux host' in $readme"
export HOME="$work/home"
mkdir -p "$HOME"
prefix="$HOME/orvane"

echo "== the README's install step: $install_step"
(cd "$HOME" && eval "$install_step") >/dev/null
pcdir=$(ls -d "$prefix"/lib*/pkgconfig | head -n 1)

echo "== what is installed"
installed=$(cd "$prefix" && find . -type f -o -type l | sort)
for wanted in include/orvane/IOrvane.h include/orvane/orvane_wintypes.h include/orvane/orvane_module.h \
              include/orvane/orvane_loopback.h bin/orvane-play bin/orvane-info share/doc/orvane/LICENSE \
              share/doc/orvane/THIRD-PARTY.md share/doc/orvane/CHANGELOG.md \
              share/doc/orvane/licenses/libvorbisidec-COPYING share/doc/orvane/licenses/libogg-COPYING; do
  grep -qx "./$wanted" <<<"$installed" || fail "$wanted is not installed"
done
! grep -E '\.a$|/(windows|dsound|mmsystem)\.h$' <<<"$installed" || fail "internal archives or stand-in headers installed"
[ "$(ls "$prefix"/include/orvane)" = "$(printf '%s\n' IOrvane.h orvane_loopback.h orvane_module.h orvane_wintypes.h)" ] ||
  fail "headers other than our own in include/orvane"
version=$(awk '/#define ORVANE_VERSION_(MAJOR|MINOR|PATCH) / {v = v (v == "" ? "" : ".") $3} END {print v}' \
  "$prefix/include/orvane/IOrvane.h")
for tool in orvane-play orvane-info; do
  "$prefix/bin/$tool" --version | grep -qx "$tool $version" || fail "$tool --version does not say $version"
done
PKG_CONFIG_PATH="$pcdir" pkg-config --modversion orvane | grep -qx "$version" || fail "orvane.pc is not $version"
ls "$prefix"/lib*/liborvane.so."$version" >/dev/null || fail "no liborvane.so.$version"

export PKG_CONFIG_PATH="$pcdir"
cflags=$(pkg-config --cflags orvane)
flags=$(pkg-config --cflags --libs orvane)

echo "== each installed header compiles on its own, and beside X11's Xmd.h in either order"
for header in IOrvane.h orvane_wintypes.h orvane_module.h orvane_loopback.h; do
  # shellcheck disable=SC2086
  echo "#include <$header>" | $cxx -std=c++17 -Wall -Wextra -Werror -fsyntax-only -x c++ - $cflags
done
ours='#include <IOrvane.h>\n#include <orvane_module.h>\n#include <orvane_loopback.h>\n'
x11='#include <X11/Xlib.h>\n#include <X11/Xmd.h>\n'
for order in "$ours$x11" "$x11$ours"; do
  # shellcheck disable=SC2086
  printf "$order"'int main() { BOOL b = 1; HMODULE m = OrvaneCreateMemoryModule(); return b + (m != 0); }\n' |
    $cxx -std=c++17 -Wall -Wextra -Werror -fsyntax-only -x c++ - $cflags
done

"$demo_tool" "$work" >/dev/null
mkdir -p "$work/module/WAVE"
cp "$work/click.wav" "$work/module/WAVE/click.wav"
cp "$work/melody.ogg" "$work/module/"

echo "== the README's Linux host example, built by its pkg-config line: $build_step"
awk '/^## Linux host/ {part = 1} part && /^```cpp/ {code = 1; next} code && /^```/ {exit} code' "$readme" \
  > "$work/module/host.cpp"
[ -s "$work/module/host.cpp" ] || fail "no example under '## Linux host' in $readme"
(cd "$work/module" && eval "$build_step" && env -u LD_LIBRARY_PATH ./a.out)

echo "== hosts through pkg-config"
# shellcheck disable=SC2086
$cxx -std=c++17 -Wall -Wextra -o "$work/host" "$here/host.cpp" $flags
# shellcheck disable=SC2086
$cxx -std=c++17 -Wall -Wextra -o "$work/render_host" "$here/render_host.cpp" $flags
# No sound card here: OpenAL's output that discards the sound in real time.
ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null} env -u LD_LIBRARY_PATH "$work/host" "$work/click.wav" 0.06
env -u LD_LIBRARY_PATH "$work/render_host" "$work/module"

echo "== host through CMake's package"
CXX=$cxx cmake -S "$here" -B "$work/cmake-host" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cmake-host" >/dev/null
"$work/cmake-host/render_host" "$work/module"

echo "== the README's uninstall step: $uninstall_step"
(cd "$HOME" && eval "$uninstall_step")
left=$(find "$prefix" -type f -o -type l)
[ -z "$left" ] || fail "the uninstall step left: $left"
