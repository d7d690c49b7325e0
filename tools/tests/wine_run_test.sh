#!/usr/bin/env bash
# Tests of how tools/wine-run.sh counts a program that Wine's server kills
# at its exit (exit code 137), with stand-ins for wine and wineserver:
#   a GoogleTest program killed after its report said all tests passed
#   passes, and the kill is logged; one killed after a failed test, or
#   before its report was complete, fails with 137; other exit codes pass
#   through as they are; a program still running after its complete report
#   is ended after the grace time (and counted by its report); a child that
#   keeps the output open does not hold the run; runners side by side
#   whose programs end at once keep their report files. A GoogleTest run
#   ending with exit code 0 fails when cases it listed never finished (the
#   line names them) or when it never listed its cases; a listing is not
#   checked. In a session the services are started once while they run.
set -uo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
T="$(mktemp -d "${TMPDIR:-/tmp}/wine-run-test.XXXXXX")"
trap 'kill $(cat "$T/build/services.pids" 2>/dev/null) 2>/dev/null; rm -rf "$T"' EXIT
mkdir -p "$T/bin" "$T/build"
# The stand-in wine: "wineboot" does nothing; a program is a script of
# shell commands in the file named as the program (CR LF line ends, as
# Wine's console output has them).
printf '#!/bin/sh\n[ "$1" = wineboot ] && exit 0\nexec sh "$1"\n' >"$T/bin/wine"
printf '#!/bin/sh\nexit 0\n' >"$T/bin/wineserver"
# "record LINE..." in a program writes lines into the file of its cases, as
# the test support does (the runner names it by its Windows path).
printf '#!/bin/sh\nf=$(printf "%%s" "$KYR_TEST_CASES_FILE" | sed "s/^Z://" | tr "\\\\" /)\n[ $# -eq 0 ] && { : >"$f"; exit 0; }\nprintf "%%s\\r\\n" "$@" >>"$f"\n' >"$T/bin/record"
chmod +x "$T/bin/wine" "$T/bin/wineserver" "$T/bin/record"
export PATH="$T/bin:$PATH" BUILD="$T/build" DISPLAY=:0
unset KYR_SLOT_KIND KYR_SLOT KYR_SLOT_SESSION

failures=0
PASSED='printf "[==========] 2 tests from 1 test suite ran. (5 ms total)\r\n[  PASSED  ] 2 tests.\r\n"'
FAILED='printf "[==========] 2 tests from 1 test suite ran. (5 ms total)\r\n[  PASSED  ] 1 test.\r\n[  FAILED  ] 1 test, listed below:\r\n[  FAILED  ] A.B\r\n"'
KILL='kill -9 $$'
# case NAME EXPECTED_CODE LOGGED(0|1) SCRIPT
case_() {
  local name="$1" want="$2" logged="$3" rc=0 before=0 after=0
  printf '%s\n' "$4" >"$T/$name.exe"
  [[ -f "$BUILD/wine-exit-kills.log" ]] && before=$(wc -l <"$BUILD/wine-exit-kills.log")
  bash "$ROOT/tools/wine-run.sh" "$T/$name.exe" >"$T/$name.out" 2>"$T/$name.err" || rc=$?
  [[ -f "$BUILD/wine-exit-kills.log" ]] && after=$(wc -l <"$BUILD/wine-exit-kills.log")
  if ((rc != want)); then
    echo "FAIL: $name: exit code $rc, not $want ($(cat "$T/$name.err"))" >&2
    failures=$((failures + 1))
  elif ((after - before != logged)); then
    echo "FAIL: $name: $((after - before)) kill(s) logged, not $logged" >&2
    failures=$((failures + 1))
  elif [[ ! -s "$T/$name.out" ]]; then
    echo "FAIL: $name: the program's output did not come through" >&2
    failures=$((failures + 1))
  else
    echo "ok $name"
  fi
}
case_ killed_after_passing 0 1 "$PASSED; $KILL"
case_ killed_after_a_failure 137 0 "$FAILED; $KILL"
case_ killed_before_the_report 137 0 'printf "[ RUN      ] A.B\r\n"; kill -9 $$'
case_ passed 0 0 "$PASSED"
case_ failed 1 0 "$FAILED; exit 1"
case_ crashed_after_passing 5 0 "$PASSED; exit 5"
# Many runners at once whose program ends at once: the runner's report file
# stays until the runner has read it (a background subshell signalled right
# after its fork once ran the runner's clean-up and removed it).
printf '%s\n' "$PASSED; $KILL" >"$T/at_once.exe"
for j in 1 2 3 4 5 6 7 8; do
  (
    for i in 1 2 3 4 5 6; do
      bash "$ROOT/tools/wine-run.sh" "$T/at_once.exe" >/dev/null 2>"$T/at_once.$j.err" || { cat "$T/at_once.$j.err"; exit 1; }
    done
  ) >"$T/at_once.$j.out" &
done
lost=0
for j in 1 2 3 4 5 6 7 8; do wait -n || lost=$((lost + 1)); done
if ((lost)); then
  echo "FAIL: at_once: $lost of 8 runner loops failed: $(cat "$T"/at_once.*.out | head -c 400)" >&2
  failures=$((failures + 1))
else
  echo "ok at_once"
fi
# A program that hangs in its exit after a complete report is ended after
# the grace time; one silent in the middle of its run is left alone; output
# kept open by a process the program started does not hold the run.
export KYR_EXIT_GRACE=1 KYR_OUTPUT_WAIT=1
case_ hung_after_passing 0 1 "$PASSED; exec sleep 600"
case_ hung_after_a_failure 137 0 "$FAILED; exec sleep 600"
case_ silent_before_the_report 0 0 'printf "[==========] Running 2 tests from 1 test suite.\r\n"; sleep 3; '"$PASSED"
began=$SECONDS
case_ output_held_by_a_child 0 0 "(sleep 60 &); $PASSED"
if ((SECONDS - began > 30)); then
  echo "FAIL: output_held_by_a_child: the run waited $((SECONDS - began)) s for the child that held its output" >&2
  failures=$((failures + 1))
fi
unset KYR_EXIT_GRACE KYR_OUTPUT_WAIT
# gcase NAME EXPECTED_CODE TEXT SCRIPT [ARGS...]: a run with GoogleTest
# options (--gtest_color=no unless ARGS are given); standard error must hold
# TEXT (when not empty).
gcase() {
  local name="$1" want="$2" text="$3" rc=0
  printf '%s\n' "$4" >"$T/$name.exe"
  shift 4
  (($#)) || set -- --gtest_color=no
  bash "$ROOT/tools/wine-run.sh" "$T/$name.exe" "$@" >"$T/$name.out" 2>"$T/$name.err" || rc=$?
  if ((rc != want)); then
    echo "FAIL: $name: exit code $rc, not $want ($(cat "$T/$name.err"))" >&2
    failures=$((failures + 1))
  elif [[ -n "$text" ]] && ! grep -qF -- "$text" "$T/$name.err"; then
    echo "FAIL: $name: standard error lacks '$text': $(cat "$T/$name.err")" >&2
    failures=$((failures + 1))
  else
    echo "ok $name"
  fi
}
LISTED='record "case A.One" "case A.Two" "case B.Three"'
many="" i=0
while ((i < 35)); do many+=" \"case M.C$i\""; i=$((i + 1)); done
gcase every_case_finished 0 "" "$LISTED; record 'done A.One' 'done A.Two' 'done B.Three'; $PASSED"
gcase exit_0_inside_a_case 1 "exit code 0 after 1 of 3 cases; never finished: A.Two B.Three" \
  "$LISTED; record 'done A.One'; printf '[ RUN      ] A.Two\r\n'; exit 0"
gcase exit_0_before_listing 1 "never listed its cases" 'printf "[==========] Running 3 tests\r\n"; exit 0'
gcase no_case_to_run 0 "" "record; printf '[==========] 0 tests from 0 test suites ran.\r\n'"
gcase killed_after_passing_with_cases_left 1 "after 2 of 3 cases; never finished: B.Three" \
  "$LISTED; record 'done A.One' 'done A.Two'; $PASSED; $KILL"
gcase a_failure_keeps_its_code 1 "" "$LISTED; record 'done A.One'; $FAILED; exit 1"
gcase many_unfinished_are_cut 1 "never finished: M.C0 M.C1" "record $many; exit 0"
grep -q "M.C29 ... and 5 more" "$T/many_unfinished_are_cut.err" \
  || { echo "FAIL: many_unfinished_are_cut: $(cat "$T/many_unfinished_are_cut.err")" >&2; failures=$((failures + 1)); }
gcase a_listing_is_not_checked 0 "" 'printf "A.\r\n  One\r\n"' --gtest_list_tests
# In a session the services a wineboot started for the prefix are started
# once: a later run starts none while they run, and starts them again once
# they have ended (a stand-in services.exe, a copy of sleep, that the
# stand-in wineboot leaves running).
cp "$(command -v sleep)" "$T/bin/services.exe"
printf '#!/bin/sh\n[ "$1" = wineboot ] || exec sh "$1"\necho boot >>"$BUILD/boots"\n"$(dirname "$0")/services.exe" 600 >/dev/null 2>&1 </dev/null &\necho $! >>"$BUILD/services.pids"\n' >"$T/bin/wine"
printf '%s\n' "$PASSED" >"$T/session.exe"
mkdir -p "$BUILD/wine"
boots() { cat "$BUILD/boots" 2>/dev/null | wc -l; }
for want in 1 1 2; do
  if ((want == 2)); then
    pid=0
    read -r pid _ <"$BUILD/wine/.kyr-services" && kill "$pid"
    n=0
    while kill -0 "$pid" 2>/dev/null && ((n++ < 100)); do sleep 0.05; done
  fi
  KYR_SLOT_SESSION=1 bash "$ROOT/tools/wine-run.sh" "$T/session.exe" >/dev/null 2>&1
  if (($(boots) != want)); then
    echo "FAIL: session: $(boots) wineboot(s) after a run, not $want" >&2
    failures=$((failures + 1))
  fi
done
((failures == 0)) && echo "ok session_services"
grep -q "killed_after_passing.exe: killed by SIGKILL" "$BUILD/wine-exit-kills.log" 2>/dev/null \
  || { echo "FAIL: the log does not name the program" >&2; failures=$((failures + 1)); }
((failures == 0)) || { echo "$failures failure(s)" >&2; exit 1; }
echo "all passed"
