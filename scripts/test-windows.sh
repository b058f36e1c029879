#!/usr/bin/env bash
# Cross-builds orvane.dll, its unit tests and a host for 32-bit Windows and
# runs them under Wine, against Wine's own DirectSound. Needs the native
# build in build/release (scripts/test.sh makes it) for the test sounds.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)

scripts/install-deps.sh windows
scripts/fetch-tremor.sh build/decoder-sources

echo "== test sounds from the native tools"
cmake --build build/release -j"$jobs" --target make_ogg_fixtures orvane-demo-sounds >/dev/null
build/release/tests/make_ogg_fixtures "$root/build/windows-sounds/fixtures" tests/regressions
build/release/tools/orvane-demo-sounds "$root/build/windows-sounds" >/dev/null

# The DLL and its host in build/windows (win32 thread model); the unit
# tests in build/windows-tests (posix thread model, which GoogleTest needs).
for threads in win32 posix; do
  dir=build/windows; [ "$threads" = posix ] && dir=build/windows-tests
  echo "== cross-build for 32-bit Windows in $dir"
  cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-i686.cmake" \
    -DORVANE_MINGW_THREADS="$threads" -DCMAKE_BUILD_TYPE=Release \
    -DORVANE_DECODER_SOURCES="$root/build/decoder-sources" \
    -DORVANE_OGG_FIXTURE_DIR="$root/build/windows-sounds/fixtures" \
    -DORVANE_DEMO_SOUND_DIR="$root/build/windows-sounds" >/dev/null
  cmake --build "$dir" -j"$jobs"
done

echo "== tests under Wine"
# A fresh Wine prefix of our own, no display, no installer prompts, and
# ALSA's null device for Wine's sound output (no sound card here).
export WINEPREFIX
WINEPREFIX=$(mktemp -d /tmp/orvane-wine.XXXXXX)
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" ALSA_CONFIG_PATH="$root/tests/windows/alsa-null.conf"
unset DISPLAY
cleanup() { wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"; }
trap cleanup EXIT
wineboot -i >/dev/null 2>&1
scripts/run-tests.sh build/windows
scripts/run-tests.sh build/windows-tests
