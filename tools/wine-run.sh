#!/usr/bin/env bash
# Runs one Windows program under Wine, headless: the project's own Wine
# prefix, an X display (the caller's $DISPLAY, else an Xvfb for this run)
# and an ALSA null device whose output is captured to a file.
#   tools/wine-run.sh program.exe [args...]
# With KYR_SLOT_KIND=screen or sound (set by the test registration for
# programs that read the screen or the sound capture) the program runs in a
# test slot of its own (tools/slot.sh): its own display, prefix, wineserver
# and capture file. A slot already held by the caller (KYR_SLOT set) is used
# as it is. With KYR_RUN_COPY=NAME the program runs in a run folder of its
# own (tools/run-copy.sh), so that it writes nothing into the shared one.
#
# Wine's server sends SIGKILL to a process whose exit outlasts its grace time
# after its last thread has ended; on a loaded machine a test program is
# then killed after its own report is complete (exit code 137). Such a kill
# of a GoogleTest program whose report says every test passed counts as a
# pass and is logged here and in $BUILD/wine-exit-kills.log; any other kill
# stays a failure.
#
# A GoogleTest program (one given a --gtest_ option other than a listing)
# that ends with exit code 0 passes only when it finished every case it was
# to run: the test support writes the cases and each finished one into a
# file named by KYR_TEST_CASES_FILE (core/tests/support/core_test_cases.cpp);
# an early exit fails with a line naming the cases that never finished.
#
# A test program that ends by a crash (the test support's "crash:" report
# line, or its "hang:" line for a case that ran past its limit
# (core/tests/support/core_test_hangreport.cpp), or Wine's X11 driver ended
# by an X error it did not expect, as a window Xvfb had already dropped
# during a display-mode change) is run once more, and the crash is logged in
# $BUILD/wine-crash-reruns.log: an intermittent fault then shows in the log
# without stopping the whole run; a crash that repeats still fails.
# KYR_CRASH_RERUN=0 turns this off.
set -uo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD:-$ROOT/build}"
source "$ROOT/tools/slot.sh"

# Only a display started here is stopped here.
XVFB_PID=
KYR_SLOT_FD=
OUTPUT=
WINE_PID=
# The clean-up is this shell's alone. A background subshell (the exit guard,
# the output copies) that is signalled in the moment after its fork, before
# bash reset the traps it inherited, runs this shell's traps: without the
# check it would remove the report file while the runner still reads it.
RUNNER_PID=$BASHPID
cleanup() {
  [[ "$BASHPID" == "$RUNNER_PID" ]] || return 0
  # A program left running (the run was stopped) is ended by its own id.
  [[ -n "${WINE_PID:-}" ]] && kill -KILL "$WINE_PID" 2>/dev/null
  [[ -n "${XVFB_PID:-}" ]] && kill "$XVFB_PID" 2>/dev/null
  [[ -n "$OUTPUT" ]] && rm -f "$OUTPUT" "$OUTPUT.err" "$OUTPUT.exit-hang" "$OUTPUT.cases"
  kyr_slot_release
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP
case "${KYR_SLOT_KIND:-}" in
  "") ;;
  screen | sound)
    if [[ -z "${KYR_SLOT:-}" ]]; then
      kyr_slot_acquire || exit 1
    fi
    ;;
  *)
    echo "wine-run.sh: unknown slot kind '$KYR_SLOT_KIND' (screen or sound)" >&2
    exit 2
    ;;
esac
if [[ -z "${DISPLAY:-}" ]]; then
  kyr_start_xvfb || exit 1
fi
# A run folder of its own: with KYR_RUN_COPY set (to the CTest entry's name,
# by the test registration) the program runs in a copy of the working folder,
# $BUILD/run-copies/NAME (tools/run-copy.sh); a program path inside the
# working folder is taken from the copy. The copy goes after a passing run
# and stays after a failing one.
ORIG_PWD="$PWD" ORIG_ARGS=("$@") RUN_COPY=
if [[ -n "${KYR_RUN_COPY:-}" ]]; then
  if ! [[ "$KYR_RUN_COPY" =~ ^[A-Za-z0-9_.-]+$ ]]; then
    echo "wine-run.sh: KYR_RUN_COPY '$KYR_RUN_COPY' is not a plain name" >&2
    exit 2
  fi
  source "$ROOT/tools/run-copy.sh"
  RUN_COPY="$BUILD/run-copies/$KYR_RUN_COPY"
  kyr_run_copy_make "$PWD" "$RUN_COPY" || exit 1
  [[ "$1" == "$PWD"/* ]] && set -- "$RUN_COPY/${1#"$PWD"/}" "${@:2}"
  cd "$RUN_COPY" || exit 1
fi
# Wine's background services must not hold this run's output open (nor the
# slot's lock): start them first with no descriptors of ours. In a session
# they stay up with its persistent wineserver (tools/build.sh for the shared
# prefix, the slot's first holder for a slot's): once they run, a program
# of the session starts nothing more (a wineboot costs as much as a small
# program's whole run). Outside a session a lingering wineserver may be just
# ending with its services, so they are started each time.
linger=-p5
[[ "${KYR_SLOT_SESSION:-}" == 1 && -n "${KYR_SLOT:-}" ]] && linger=-p
if [[ "${KYR_SLOT_SESSION:-}" != 1 ]] || ! kyr_wine_services_up "$WINEPREFIX"; then
  kyr_slot_exec wineserver "$linger" >/dev/null 2>&1 </dev/null || true
  kyr_slot_exec wine wineboot >/dev/null 2>&1 </dev/null || true
  [[ "${KYR_SLOT_SESSION:-}" == 1 ]] && kyr_wine_services_mark "$WINEPREFIX"
fi
# gtest_passed FILE: the output holds GoogleTest's closing "[  PASSED  ]"
# line and no failed test.
gtest_passed() {
  grep -Eq $'^\\[  PASSED  \\] [0-9]+ tests?\\.\r?$' "$1" && ! grep -q '^\[  FAILED  \]' "$1"
}
# report_complete FILE: GoogleTest's last "[==========]" line is the one
# that closes a run ("... ran."), not one that starts a run.
report_complete() {
  [[ "$(grep -E '^\[==========\] ' "$1" | tail -n 1)" =~ \ ran\. ]]
}
# gtest_run ARGS...: the arguments start a GoogleTest run of cases (not a
# listing nor the help text).
gtest_run() {
  local arg found=1
  for arg in "$@"; do
    case "$arg" in
      --gtest_list_tests* | --gtest_help | --help | -h | -\?) return 1 ;;
      --gtest_*) found=0 ;;
    esac
  done
  return $found
}
# unfinished_cases FILE: the cases the program listed and did not finish,
# in its order, one a line.
unfinished_cases() {
  awk '{ sub(/\r$/, "") }
       /^case / { name = substr($0, 6); if (!(name in listed)) { listed[name] = 1; order[++n] = name } }
       /^done / { finished[substr($0, 6)] = 1 }
       END { for (i = 1; i <= n; i++) if (!(order[i] in finished)) print order[i] }' "$1"
}
# check_cases FILE: fails, with a line naming them, when cases of the run
# never finished or the program never listed its cases.
check_cases() {
  local name listed missing count shown
  name="$(basename "$PROGRAM")"
  if [[ ! -e "$1" ]]; then
    echo "wine-run.sh: $name ended with exit code 0 but never listed its cases (it ended before its first test, or it is not linked with the test support); counted as failed" >&2
    return 1
  fi
  missing="$(unfinished_cases "$1")"
  [[ -z "$missing" ]] && return 0
  listed="$(grep -c '^case ' "$1")"
  count="$(wc -l <<<"$missing")"
  shown="$(head -n 30 <<<"$missing" | paste -sd ' ')"
  ((count > 30)) && shown+=" ... and $((count - 30)) more"
  echo "wine-run.sh: $name ended with exit code 0 after $((listed - count)) of $listed cases; never finished: $shown; counted as failed" >&2
  return 1
}
# guard_exit PID: a program whose report is complete but which stays
# silent and alive for KYR_EXIT_GRACE seconds (default 60) hangs in its
# exit: it is ended (by its own process id) and its report counts.
guard_exit() {
  local pid="$1" grace="${KYR_EXIT_GRACE:-60}" size=-1 quiet=0 now
  while kill -0 "$pid" 2>/dev/null; do
    sleep 1
    now="$(stat -c %s "$OUTPUT" 2>/dev/null || echo 0)"
    if ((now != size)); then
      size=$now quiet=0
      continue
    fi
    quiet=$((quiet + 1))
    if ((quiet >= grace)) && report_complete "$OUTPUT"; then
      echo "wine-run.sh: $(basename "$PROGRAM") still running ${grace} s after its report; ended" >&2
      : >"$OUTPUT.exit-hang"
      kill -KILL "$pid" 2>/dev/null
      return
    fi
  done
}
# drop_slot_lock: a background helper of this run (the output copies, the
# exit guard and the sleeps it leaves behind when it is ended) must not hold
# the slot's lock: the slot's next holder would wait for it.
drop_slot_lock() {
  [[ -z "${KYR_SLOT_FD:-}" ]] || exec {KYR_SLOT_FD}>&-
}
# wait_gone PID SECONDS: waits (bounded) until the process PID has ended.
wait_gone() {
  local end=$((${EPOCHREALTIME/./} + $2 * 1000000))
  while kill -0 "$1" 2>/dev/null; do
    ((${EPOCHREALTIME/./} < end)) || return 1
    sleep 0.02
  done
}
PROGRAM="$1"
OUTPUT="$(mktemp "${TMPDIR:-/tmp}/kyr-wine-run.XXXXXX")" || exit 1
CASES="$OUTPUT.cases"
exec {TEE_FD}> >(drop_slot_lock; exec tee "$OUTPUT")
TEE_PID=$!
# The program runs as this background process itself (exec), so that
# WINE_PID is its own id; it does not inherit the slot's lock.
# Standard error stays apart; a copy is kept for the crash report line.
exec {ERR_FD}> >(drop_slot_lock; exec tee "$OUTPUT.err" >&2)
ERR_PID=$!
(
  drop_slot_lock
  KYR_TEST_CASES_FILE="Z:${CASES//\//\\}" exec wine "$@"
) >&"$TEE_FD" 2>&"$ERR_FD" {TEE_FD}>&- {ERR_FD}>&- &
WINE_PID=$!
(drop_slot_lock; guard_exit "$WINE_PID") {TEE_FD}>&- {ERR_FD}>&- &
GUARD_PID=$!
wait "$WINE_PID"
rc=$?
WINE_PID=
kill "$GUARD_PID" 2>/dev/null
wait "$GUARD_PID" 2>/dev/null
exec {TEE_FD}>&- {ERR_FD}>&-
# The output ends when the program's last writer closes it; a process the
# program started may keep it open: its copy is waited for at most
# KYR_OUTPUT_WAIT seconds (default 10 for the output, 5 for standard error).
wait_gone "$TEE_PID" "${KYR_OUTPUT_WAIT:-10}" || kill "$TEE_PID" 2>/dev/null
wait_gone "$ERR_PID" "${KYR_OUTPUT_WAIT:-5}" || kill "$ERR_PID" 2>/dev/null
if [[ -e "$OUTPUT.exit-hang" ]]; then
  rm -f "$OUTPUT.exit-hang"
  if gtest_passed "$OUTPUT"; then
    line="$(date -u +%FT%TZ) $(basename "$1"): still running ${KYR_EXIT_GRACE:-60} s after its report said all tests passed; ended and counted as passed"
    echo "$line" >>"$BUILD/wine-exit-kills.log"
    rc=0
  fi
elif ((rc == 137)) && gtest_passed "$OUTPUT"; then
  line="$(date -u +%FT%TZ) $(basename "$1"): killed by SIGKILL after its report said all tests passed (Wine's exit grace ran out); counted as passed"
  echo "wine-run.sh: $line" >&2
  echo "$line" >>"$BUILD/wine-exit-kills.log"
  rc=0
fi
if ((rc == 0)) && gtest_run "${@:2}" && ! check_cases "$CASES"; then
  rc=1
fi
CRASH_LINE='^crash: |^hang: |^X Error of failed request: '
if ((rc != 0)) && [[ "${KYR_CRASH_RERUN:-1}" != 0 ]] && grep -Eqs "$CRASH_LINE" "$OUTPUT" "$OUTPUT.err"; then
  line="$(date -u +%FT%TZ) $(basename "$1"): $(cat "$OUTPUT" "$OUTPUT.err" | grep -Em1 "$CRASH_LINE" | tr -d '\r'); run once more"
  echo "wine-run.sh: $line" >&2
  echo "$line" >>"${KYR_CRASH_LOG:-$BUILD/wine-crash-reruns.log}"
  cd "$ORIG_PWD" || exit 1
  KYR_CRASH_RERUN=0 "$ROOT/tools/wine-run.sh" "${ORIG_ARGS[@]}"
  exit $?
fi
if [[ -n "$RUN_COPY" ]]; then
  if ((rc == 0)); then
    cd "$ORIG_PWD" && rm -rf "$RUN_COPY"
  else
    echo "wine-run.sh: the run folder of this run is kept: $RUN_COPY" >&2
  fi
fi
exit "$rc"
