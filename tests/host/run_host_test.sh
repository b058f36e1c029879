#!/usr/bin/env bash
# Follows the README's Linux steps as a new user does, in a scratch copy of
# the source tree (with HOME a scratch folder): builds what scripts/play.sh
# builds, with its own configure and build lines, after the decoder sources
# this build was configured with are put where play.sh's fetch puts them
# (they may be anywhere: -DORVANE_DECODER_SOURCES=DIR), then runs the commands of the README's
# "Linux host" section in order, saving its code blocks where it says: the
# install into $HOME/orvane, the example host built by its pkg-config line
# and by its CMake project, each run without LD_LIBRARY_PATH, and at the end
# its uninstall step, which must leave no file behind. Before the uninstall
# it checks what is installed (our headers, the shared library, the tools and
# the notices; no internal archive and no stand-in header), that the headers
# compile alone and beside X11's, the versions, builds the live and offline
# test hosts through pkg-config and the offline one through CMake, and a host
# that declares the handle types itself (ORVANE_OWN_HANDLE_TYPES).
# Arguments: SOURCE_DIR DECODER_SOURCES_DIR
set -euo pipefail
source=$(cd "$1" && pwd)
decoders=$(cd "${2:?usage: $0 SOURCE_DIR DECODER_SOURCES_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cxx=${CXX:-c++}
fail() { echo "FAILED: $*" >&2; exit 1; }

root="$work/root"
mkdir -p "$root"
export HOME="$work/home"
mkdir -p "$HOME"
prefix="$HOME/orvane"

echo "== scripts/play.sh's build, in a copy of the tree, into a fresh build/release"
# The tree without its builds, as a new clone is; the decoder sources where
# play.sh's scripts/fetch-tremor.sh build/decoder-sources leaves them.
tree="$work/tree"
mkdir -p "$tree/build"
tar -C "$source" --exclude=./build --exclude=./.git --exclude=./demo -cf - . | tar -C "$tree" -xf -
ln -s "$decoders" "$tree/build/decoder-sources"
play_build=$(grep -E '^cmake ' "$source/scripts/play.sh" |
  sed "s|build/release|$root/build/release|g; s|-j\"\$(nproc)\"|-j4|")
grep -q -- '--target' <<<"$play_build" || fail "no build line in scripts/play.sh"
echo "$play_build"
(cd "$tree" && eval "$play_build") >"$work/build.log" 2>&1 || { cat "$work/build.log"; fail "play.sh's build"; }

# The README's "Linux host" section as a script: its indented lines are
# commands, and each code block is saved into the $HOME/... file the text
# before it names. A block whose fence names a test of its own (```cpp NAME)
# is that test's, not a step.
awk '
  /^## / { part = ($0 == "## Linux host"); next }
  !part { next }
  skip { if (/^```/) skip = 0; next }
  fence { if (/^```/) { print "ORVANE_README_FILE"; fence = 0 } else print; next }
  /^```[A-Za-z+]+ [A-Za-z-]+$/ { skip = 1; target = ""; next }
  /^```/ {
    if (target == "") { print "echo \"a code block without a file to save it in\" >&2; exit 1"; exit }
    print "cat > \"" target "\" <<'"'"'ORVANE_README_FILE'"'"'"; fence = 1; target = ""; next
  }
  /^    [^ ]/ { sub(/^    /, ""); print; target = ""; next }
  {
    line = $0
    while (match(line, /`\$HOME\/[^`]+`/)) { target = substr(line, RSTART + 1, RLENGTH - 2); line = substr(line, RSTART + RLENGTH) }
  }' "$source/README.md" >"$work/steps.sh"
sed -n '1,/install_manifest/{/install_manifest/!p}' "$work/steps.sh" >"$work/use.sh"
sed -n '/install_manifest/,$p' "$work/steps.sh" >"$work/uninstall.sh"
for wanted in '^cmake --install build/release --prefix ' '^c\+\+ host\.cpp .*pkg-config --cflags --libs orvane' \
              '^\./a\.out$' '^cmake --build ' '^cat > "\$HOME/.*/host\.cpp"' '^cat > "\$HOME/.*/CMakeLists\.txt"'; do
  grep -qE "$wanted" "$work/use.sh" || fail "no step matching /$wanted/ under '## Linux host' in the README"
done
[ -s "$work/uninstall.sh" ] || fail "no uninstall step under '## Linux host' in the README"

echo "== the README's steps, in order"
(cd "$root" && env -u LD_LIBRARY_PATH bash -euxo pipefail "$work/use.sh") 2>&1 | tee "$work/use.log"
[ "$(grep -c '^rendered one second of click.wav over melody.ogg$' "$work/use.log")" -eq 2 ] ||
  fail "the README's host did not run both ways"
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
# The version written by hand beside the header's: the README's first lines
# and the newest entry of the changelog.
grep -qF "Version $version " <<<"$(head -n 8 "$source/README.md")" || fail "the README does not say version $version"
[ "$(grep -m 1 '^## ' "$source/CHANGELOG.md" | awk '{print $2}')" = "$version" ] ||
  fail "the newest entry of CHANGELOG.md is not $version"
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

"$root/build/release/tools/orvane-demo-sounds" "$work" >/dev/null
mkdir -p "$work/module/WAVE"
cp "$work/click.wav" "$work/module/WAVE/click.wav"
cp "$work/melody.ogg" "$work/module/"

echo "== the test hosts through pkg-config"
# shellcheck disable=SC2086
$cxx -std=c++17 -Wall -Wextra -o "$work/host" "$here/host.cpp" $flags
# shellcheck disable=SC2086
$cxx -std=c++17 -Wall -Wextra -o "$work/render_host" "$here/render_host.cpp" $flags
# No sound card here: OpenAL's output that discards the sound in real time.
ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null} env -u LD_LIBRARY_PATH "$work/host" "$work/click.wav" 0.06
env -u LD_LIBRARY_PATH "$work/render_host" "$work/module"

echo "== a host that declares the handle types itself"
# shellcheck disable=SC2086
$cxx -std=c++17 -Wall -Wextra -Werror -o "$work/own_handle_types" "$here/own_handle_types.cpp" $flags
ALSOFT_DRIVERS=null env -u LD_LIBRARY_PATH "$work/own_handle_types"

echo "== the offline test host through CMake's package"
CXX=$cxx cmake -S "$here" -B "$work/cmake-host" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cmake-host" >/dev/null
env -u LD_LIBRARY_PATH "$work/cmake-host/render_host" "$work/module"

echo "== the README's uninstall step"
(cd "$root" && bash -euxo pipefail "$work/uninstall.sh")
left=$(find "$prefix" -type f -o -type l)
[ -z "$left" ] || fail "the uninstall step left: $left"
