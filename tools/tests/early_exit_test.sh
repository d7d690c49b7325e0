#!/usr/bin/env bash
# A real GoogleTest program under Wine (tools/tests/early_exit_program.cpp)
# that ends with exit code 0 in its second of three cases fails through
# tools/wine-run.sh, with a line naming the two cases that never finished;
# the same program filtered to the cases that finish passes.
#   tools/tests/early_exit_test.sh early_exit_program.exe
set -uo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
program="$1"
T="$(mktemp -d "${TMPDIR:-/tmp}/early-exit-test.XXXXXX")"
trap 'rm -rf "$T"' EXIT
failures=0

rc=0
"$ROOT/tools/wine-run.sh" "$program" --gtest_color=no >"$T/whole.out" 2>"$T/whole.err" || rc=$?
want="after 1 of 3 cases; never finished: EarlyExit.EndsTheProgram EarlyExit.NeverRuns"
if ((rc == 0)); then
  echo "FAIL: the run that ended early passed" >&2
  failures=$((failures + 1))
elif ! grep -qF "$want" "$T/whole.err"; then
  echo "FAIL: the run's error output lacks '$want':" >&2
  cat "$T/whole.err" >&2
  failures=$((failures + 1))
else
  echo "ok an early exit fails ($(grep -F "$want" "$T/whole.err" | tr -d '\r'))"
fi

rc=0
"$ROOT/tools/wine-run.sh" "$program" --gtest_color=no "--gtest_filter=EarlyExit.FinishesFirst:EarlyExit.NeverRuns" \
  >"$T/part.out" 2>"$T/part.err" || rc=$?
if ((rc != 0)); then
  echo "FAIL: the run of the finishing cases failed with $rc:" >&2
  cat "$T/part.out" "$T/part.err" >&2
  failures=$((failures + 1))
else
  echo "ok the finishing cases pass"
fi
((failures == 0)) || exit 1
echo "all passed"
