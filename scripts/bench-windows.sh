#!/usr/bin/env bash
# Times the plays a game waits for through orvane.dll under Wine, on Wine's
# DirectSound playing into a private sound server: the first play of the
# 3-, 12- and 60-minute pieces, the 3-minute piece's replays and the replays
# of the 1 MB effect, for the
# 32-bit and the 64-bit DLL, and for any other orvane.dll given (an older
# commit's build, say), each timed by the host of its own kind.
# Usage: scripts/bench-windows.sh [ROUNDS [ORVANE.DLL...]]   (default 5 rounds)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
rounds=${1:-5}
others=("${@:2}")
jobs=$(nproc)

scripts/install-deps.sh windows
scripts/fetch-tremor.sh build/decoder-sources

echo "== the benchmark's sounds from the native build"
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j"$jobs" --target make_bench_sounds >/dev/null
sounds=build/bench-sounds
if [ ! -f "$sounds/music-60min.ogg" ] || [ bench/make_bench_sounds.cpp -nt "$sounds/music-60min.ogg" ]; then
  mkdir -p "$sounds"
  build/release/bench/make_bench_sounds "$sounds"
fi

for arch in i686 x86_64; do
  dir=build/windows-bench; [ "$arch" = x86_64 ] && dir=build/windows64-bench
  echo "== cross-build in $dir"
  cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw-$arch.cmake" \
    -DORVANE_MINGW_THREADS=win32 -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=OFF \
    -DORVANE_DECODER_SOURCES="$root/build/decoder-sources" >/dev/null
  cmake --build "$dir" -j"$jobs" --target orvane replay_win32 >/dev/null
done

source scripts/wine-sound.sh
# The first DirectSound open in a fresh prefix stalls for seconds: open it
# once per architecture before anything is timed.
for dir in build/windows-bench build/windows64-bench; do
  wine "$dir/bin/replay_win32.exe" "$(winepath -w "$dir/orvane.dll")" "Z:$root/$sounds" 1 >/dev/null 2>&1 || true
done
for dll in build/windows-bench/orvane.dll build/windows64-bench/orvane.dll "${others[@]}"; do
  host=build/windows-bench/bin/replay_win32.exe
  file -b "$dll" | grep -q '^PE32+' && host=build/windows64-bench/bin/replay_win32.exe
  echo "== $rounds rounds of $dll"
  # LoadLibrary wants a Windows path, with backslashes.
  wine "$host" "$(winepath -w "$dll")" "Z:$root/$sounds" "$rounds"
done
