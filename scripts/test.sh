#!/usr/bin/env bash
# Builds everything and runs every test: on Linux once optimised (with the
# Linux packages tried in a fresh Debian 12 root) and once under
# AddressSanitizer and UndefinedBehaviorSanitizer, the parallel decoder
# under ThreadSanitizer, then the 32-bit Windows DLL, its unit tests and its
# hosts under Wine, and a short run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/install-deps.sh test
scripts/fetch-tremor.sh build/decoder-sources

echo "== build (optimised) in build/release"
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_TESTS=ON >/dev/null
cmake --build build/release -j"$jobs"
echo "== tests (optimised)"
scripts/run-tests.sh build/release -j"$jobs"

# The Debian packages (reproducible, lintian-clean, installed and used in a
# fresh Debian 12 root) and the tar.gz's README, its commands run as written.
echo "== the Linux packages"
timeout 2400 scripts/test-linux-packages.sh build/release

echo "== build (AddressSanitizer + UndefinedBehaviorSanitizer) in build/sanitize"
cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug -DORVANE_SANITIZE=ON >/dev/null
cmake --build build/sanitize -j"$jobs"
echo "== tests (sanitized)"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  scripts/run-tests.sh build/sanitize -j"$jobs"

echo "== the parallel decoder, the first play of a long sound and held sounds' reads and plays under ThreadSanitizer in build/tsan"
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=Debug -DORVANE_TSAN=ON -DORVANE_TESTS=ON >/dev/null
cmake --build build/tsan -j"$jobs" --target orvane_ogg_tests make_ogg_fixtures make_wave_fixtures system_decode
# The offline device needs no audio system: without one loaded, only our
# threads and OpenAL Soft's own run.
ALSOFT_DRIVERS=null TSAN_OPTIONS="halt_on_error=1 suppressions=$PWD/tests/tsan.supp" \
  scripts/run-tests.sh build/tsan -j"$jobs" -R 'ParallelDecode|FirstPlay|HeldPlay|HeldSound|make_ogg_fixtures'

scripts/test-windows.sh

echo "== fuzz targets, a short run each from their seeds"
scripts/fuzz.sh 20

echo "== all tests passed"
