#!/usr/bin/env bash
# Cross-builds orvane.dll, its unit tests and its hosts for 32-bit and for
# 64-bit Windows and runs each leg under Wine, against Wine's own
# DirectSound. Needs the native build in build/release (scripts/test.sh
# makes it) for the test sounds.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)

scripts/install-deps.sh windows
scripts/fetch-tremor.sh build/decoder-sources

echo "== test sounds from the native tools"
cmake --build build/release -j"$jobs" --target make_ogg_fixtures make_wave_fixtures orvane-demo-sounds render_scene \
  make_scene_ogg compare_scene device_formats make_pe_fixtures pe_fixture_samples >/dev/null
build/release/tests/make_ogg_fixtures "$root/build/windows-sounds/fixtures" tests/regressions
build/release/tests/make_wave_fixtures "$root/build/windows-sounds/fixtures"
build/release/tools/orvane-demo-sounds "$root/build/windows-sounds" >/dev/null
# Program files holding sounds, and the samples the Linux file module loads
# from them, for the DLL's tests to load as data files and compare.
build/release/tests/make_pe_fixtures build/windows-sounds/pe i686-w64-mingw32-windres i686-w64-mingw32-ld \
  x86_64-w64-mingw32-windres x86_64-w64-mingw32-ld
build/release/tests/pe_fixture_samples build/windows-sounds/pe
# The scenes and the table of formats as the Linux layer plays and judges them.
mkdir -p build/windows-sounds/scenes
build/release/tests/make_scene_ogg build/windows-sounds/scenes
build/release/tests/render_scene build/windows-sounds/scenes
ALSOFT_DRIVERS=null build/release/tests/device_formats > build/windows-sounds/device-formats.txt

# For each of 32-bit (build/windows) and 64-bit Windows (build/windows64):
# the DLL and its hosts with the win32 thread model; the unit tests in a
# folder -tests of their own with the posix model, which GoogleTest needs.
for arch in i686 x86_64; do
  base=build/windows; bits=32; [ "$arch" = x86_64 ] && { base=build/windows64; bits=64; }
  for threads in win32 posix; do
    dir=$base; [ "$threads" = posix ] && dir=$base-tests
    echo "== cross-build for $bits-bit Windows in $dir"
    cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-$arch.cmake" \
      -DORVANE_MINGW_THREADS="$threads" -DCMAKE_BUILD_TYPE=Release \
      -DORVANE_DECODER_SOURCES="$root/build/decoder-sources" \
      -DORVANE_OGG_FIXTURE_DIR="$root/build/windows-sounds/fixtures" \
      -DORVANE_DEMO_SOUND_DIR="$root/build/windows-sounds" -DORVANE_NATIVE_BUILD="$root/build/release" >/dev/null
    cmake --build "$dir" -j"$jobs"
  done
done

echo "== tests under Wine"
source scripts/wine-sound.sh
# The first DirectSound open in a fresh prefix stalls for seconds: open it
# once per architecture before anything is timed.
for leg in build/windows build/windows64; do
  wine "$leg-tests/bin/device_formats.exe" >/dev/null 2>&1 || true
done
for leg in build/windows build/windows64; do
  echo "== the $leg leg under Wine"
  start=$(date +%s)
  scripts/run-tests.sh "$leg"
  scripts/run-tests.sh "$leg-tests"
  echo "== the $leg leg took $(( $(date +%s) - start )) s"
done
