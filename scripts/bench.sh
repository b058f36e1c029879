#!/usr/bin/env bash
# Runs the benchmarks: Orvane's first loads against a plain read (WAVE) and
# the decoder's own loop (Ogg), the same files loaded by SDL2_mixer in a
# process of its own, a cached lookup, an effect play against a copy of its
# PCM and the peak memory of a long Ogg load; ends with a table of ratios.
# Extra arguments go to Google Benchmark (for example --benchmark_filter=).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/install-deps.sh bench
scripts/fetch-tremor.sh build/decoder-sources

echo "== build in build/release"
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j"$jobs" --target orvane_bench sdl_mixer_bench make_bench_sounds

sounds=build/bench-sounds
if [ ! -f "$sounds/music-3min.ogg" ]; then
  echo "== benchmark sounds in $sounds"
  mkdir -p "$sounds"
  build/release/bench/make_bench_sounds "$sounds"
fi

echo "== SDL2_mixer"
build/release/bench/sdl_mixer_bench "$sounds" build/bench-sdl.txt "$@"
echo "== Orvane"
build/release/bench/orvane_bench "$sounds" build/bench-sdl.txt "$@"
