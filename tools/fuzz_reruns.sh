#!/usr/bin/env bash
# Reruns the fuzz tests with fresh seeds, by hand after a build (never part of
# CI): each run sets KYR_FUZZ_SEED, which moves every fuzz test's own seed
# (fuzztest::Seeded in core/tests/support/core_test_fuzz.h), and runs only
# the tests whose names hold "Fuzz" or "fuzz". Nine runs beside CI's own give
# ten times the inputs.
#   bash tools/fuzz_reruns.sh [runs] [ctest regex]
# Each run's output is kept in build/fuzz-reruns/run_<k>.txt; the summary
# lists the runs that failed.
set -uo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
RUNS="${1:-9}"
REGEX="${2:-^(core_|ulmex|platform_|tool_)}"
OUT="${BUILD:-$ROOT/build}/fuzz-reruns"
mkdir -p "$OUT"

failed=()
for k in $(seq 1 "$RUNS"); do
  start=$(date +%s)
  KYR_FUZZ_SEED=$k GTEST_FILTER='*Fuzz*:*fuzz*' bash "$ROOT/tools/build.sh" test -R "$REGEX" >"$OUT/run_$k.txt" 2>&1
  rc=$?
  echo "run $k (KYR_FUZZ_SEED=$k): exit $rc after $(( $(date +%s) - start )) s, $(grep -E 'tests passed' "$OUT/run_$k.txt")"
  [[ $rc -eq 0 ]] || failed+=("$k")
done
if [[ ${#failed[@]} -gt 0 ]]; then
  echo "failed runs: ${failed[*]} (see $OUT)"
  exit 1
fi
echo "all $RUNS runs passed"
