#!/usr/bin/env bash
# Runs CTest in DIR with any further arguments, and fails when a test fails
# or did not run: a skipped test is a failing test here.
# Usage: scripts/run-tests.sh DIR [CTEST-ARGUMENTS...]
set -euo pipefail
dir=${1:?usage: $0 DIR [CTEST-ARGUMENTS...]}
shift
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
ctest --test-dir "$dir" --output-on-failure "$@" 2>&1 | tee "$log" || status=$?
[ "$status" -eq 0 ] || exit "$status"
if grep -q -E 'tests did not run|\*\*\*Skipped|\*\*\*Not Run|\[  SKIPPED \]' "$log"; then
  echo "some tests did not run (listed above): a skipped test fails the run" >&2
  exit 1
fi
