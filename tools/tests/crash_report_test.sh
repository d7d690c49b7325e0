#!/usr/bin/env bash
# A crashing test program fails fast: run under tools/wine-run.sh with
# KYR_TEST_CRASH set (core/tests/support/core_test_crashreport.cpp), its
# deliberate crash must end it within the bound with a non-zero exit code,
#   read, write: with the report line naming the exception 0xc0000005, the
#                access, the test and a call stack;
#                a crash is run once more (and crashes again, so it fails);
#   raw:         without the report (filter removed), through Wine's own
#                unhandled path with its debugger switched off;
#   xerror:      ended as Wine's X11 driver ends on an unexpected X error:
#                run once more (and fails again);
#   hang:        a case that waits for ever (KYR_TEST_HANG) ends the program
#                past its limit of 3 s with the report naming the case and
#                the call stacks of the program's threads, and is run once
#                more.
#   tools/tests/crash_report_test.sh program.exe
set -uo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
PROGRAM="$1"
BOUND="${KYR_CRASH_BOUND:-120}"
T="$(mktemp -d "${TMPDIR:-/tmp}/crash-report-test.XXXXXX")"
trap 'rm -rf "$T"' EXIT
failures=0

# case MODE PATTERN...: every PATTERN (extended regular expression) must be
# in the program's output.
case_() {
  local mode="$1" rc=0 start=$SECONDS crash="$1" hang= filter=CrashReport.*
  shift
  if [[ "$mode" == hang ]]; then
    crash= hang=1 filter=HangReport.*
  fi
  KYR_CRASH_LOG="$T/reruns.log" KYR_TEST_CRASH="$crash" KYR_TEST_HANG="$hang" KYR_TEST_CASE_SECONDS=3 \
    timeout -k 10 "$BOUND" bash "$ROOT/tools/wine-run.sh" "$PROGRAM" \
    --gtest_filter="$filter" >"$T/$mode.out" 2>&1 </dev/null || rc=$?
  local took=$((SECONDS - start)) fault=""
  if ((rc == 124 || rc == 137)); then
    fault="still running after ${BOUND} s"
  elif ((rc == 0)); then
    fault="exit code 0"
  fi
  for pattern in "$@"; do
    [[ -z "$fault" ]] && ! grep -Eq "$pattern" "$T/$mode.out" && fault="no line matching '$pattern'"
  done
  if [[ -n "$fault" ]]; then
    echo "FAIL: $mode: $fault (exit code $rc, ${took} s); its output:" >&2
    tail -n 20 "$T/$mode.out" >&2
    failures=$((failures + 1))
  else
    echo "ok $mode: exit code $rc after ${took} s"
    grep -E '^(crash|hang):' "$T/$mode.out" || true
  fi
}
STACK='^  #0 [^ ]+\+0x[0-9a-f]+'
case_ read '^crash: exception 0xc0000005 at .*\(read of 0x0\) in test CrashReport\.DeliberateCrash' "$STACK" \
  'wine-run.sh: .*crash: exception 0xc0000005.*; run once more'
case_ write '^crash: exception 0xc0000005 at .*\(write of 0x0\) in test CrashReport\.DeliberateCrash' "$STACK"
case_ raw 'Unhandled page fault'
case_ xerror '^X Error of failed request: ' 'wine-run.sh: .*X Error of failed request: .*; run once more'
case_ hang '^hang: test HangReport\.DeliberateHang ran past 3 s' '^thread [0-9]+, call stack:' "$STACK" \
  'wine-run.sh: .*hang: test HangReport\.DeliberateHang.*; run once more'
((failures == 0)) || { echo "$failures failure(s)" >&2; exit 1; }
echo "all passed"
