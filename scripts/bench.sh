#!/usr/bin/env bash
# Runs the benchmarks in interleaved rounds: each round runs Orvane's
# measurements (each beside its limit, in alternating order) in one process,
# SDL2_mixer's loads of the same files in another, and Allegro 5's and
# SFML's first sounds of the long pieces in one each, and every comparison
# is the median of its per-round ratios, with their range. The rounds run
# once on all cores and once on two (taskset). Ends with the table.
# Usage: scripts/bench.sh [ROUNDS]   (default 9)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-9}

scripts/install-deps.sh bench
scripts/fetch-tremor.sh build/decoder-sources

echo "== build in build/release"
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j"$(nproc)" --target rounds_orvane rounds_sdl rounds_allegro rounds_sfml rounds_table \
  make_bench_sounds

sounds=build/bench-sounds
if [ ! -f "$sounds/music-60min.ogg" ] || [ bench/make_bench_sounds.cpp -nt "$sounds/music-60min.ogg" ]; then
  echo "== benchmark sounds in $sounds"
  mkdir -p "$sounds"
  build/release/bench/make_bench_sounds "$sounds"
fi
ls -l "$sounds"/*.ogg | awk '{print "   " $5 " bytes  " $9}'

results=build/bench-rounds.txt
: > "$results"
bin=build/release/bench
for set in all 2cores; do
  pin=(); [ "$set" = 2cores ] && pin=(taskset -c 0,1)
  echo "== $rounds rounds on $set"
  for round in $(seq "$rounds"); do
    "${pin[@]}" "$bin/rounds_orvane" "$sounds" "$round" | sed "s/^/$set $round /" >> "$results"
    "${pin[@]}" "$bin/rounds_sdl" "$sounds" | sed "s/^/$set $round /" >> "$results"
    "${pin[@]}" "$bin/rounds_allegro" "$sounds" | sed "s/^/$set $round /" >> "$results"
    "${pin[@]}" "$bin/rounds_sfml" "$sounds" | sed "s/^/$set $round /" >> "$results"
    if [ "$set" = all ]; then
      "$bin/rounds_orvane" --peak "$sounds/music-3min.ogg" | sed "s/^/$set $round /" >> "$results"
      "$bin/rounds_orvane" --scene "$sounds/wave-10mb.wav" | sed "s/^/$set $round /" >> "$results"
      "$bin/rounds_orvane" --held "$sounds/music-27min.ogg" | sed "s/^/$set $round /" >> "$results"
    fi
  done
done
echo "== $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
"$bin/rounds_table" < "$results"
