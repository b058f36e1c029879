#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer, the decoder compiled from verified source and
# instrumented too) and runs each for SECONDS (default 20) from its seeds.
# Any finding fails the run; its input is kept in build/fuzz-artifacts.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-20}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(wave_chunks_fuzz resource_loader_fuzz play_path_fuzz pe_module_fuzz)
jobs=$(nproc)

scripts/install-deps.sh fuzz
scripts/fetch-tremor.sh build/decoder-sources

echo "== seeds from the test builders"
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_TESTS=ON >/dev/null
cmake --build build/release -j"$jobs" --target make_fuzz_seeds make_pe_fixtures >/dev/null
build/release/tests/make_fuzz_seeds build/fuzz-seeds
# The program-file reader starts from the tool-built test files too.
build/release/tests/make_pe_fixtures build/fuzz-pe-seeds i686-w64-mingw32-windres i686-w64-mingw32-ld \
  x86_64-w64-mingw32-windres x86_64-w64-mingw32-ld

echo "== fuzz targets in build/fuzz"
CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_FUZZ=ON \
  -DORVANE_TESTS=OFF -DORVANE_DECODER_SOURCES="$root/build/decoder-sources" >/dev/null
cmake --build build/fuzz -j"$jobs" --target "${targets[@]}"

mkdir -p build/fuzz-artifacts
export LSAN_OPTIONS=suppressions="$root/fuzz/lsan.supp"
# Suppressions match function names: the reports must be symbolized.
export ASAN_SYMBOLIZER_PATH=/usr/bin/llvm-symbolizer-14
export ALSOFT_LOGLEVEL=0
for target in "${targets[@]}"; do
  corpus=build/fuzz-corpus/$target
  mkdir -p "$corpus"
  cp build/fuzz-seeds/* "$corpus"/
  if [ "$target" = pe_module_fuzz ]; then
    cp build/fuzz-pe-seeds/*.dll build/fuzz-pe-seeds/*.exe "$corpus"/
  fi
  echo "== $target for ${seconds}s"
  # No single allocation may follow a size the input merely claims: 128 MB is
  # far above what any seed decodes to and far below a forged total.
  build/fuzz/fuzz/$target -dict=fuzz/orvane.dict -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -malloc_limit_mb=128 -print_final_stats=1 -artifact_prefix="build/fuzz-artifacts/$target-" \
    "$corpus" 2>build/fuzz-artifacts/$target.log || {
      tail -n 40 build/fuzz-artifacts/$target.log >&2
      echo "$target found a fault: see build/fuzz-artifacts" >&2
      exit 1
    }
  grep -E 'DONE|^Done' build/fuzz-artifacts/$target.log | tail -n 2 | sed 's/^/   /'
done
