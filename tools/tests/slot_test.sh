#!/usr/bin/env bash
# Tests of the test-slot allocator (tools/slot.sh) on a pool of its own:
#   holders   two holders at once get different displays and prefixes, each
#             with a working display and Wine; a third waits and runs after
#             one of them ends
#   crash     a holder killed while its Wine program hangs gives the slot
#             back; the next holder gets a working display and Wine, and
#             the hung program and one still starting are gone; a display
#             that died is started again
#   prefix    a slot whose prefix copy is missing gets it copied again
#   template  a missing prepared prefix is made again by the set-up's own
#             step, with the settings the tests rely on
#   xvfb      a display that fails to start is reported with its number and
#             the holder fails at once
#   race      displays started at the same moment on one range of numbers,
#             while others stop, each get a number of their own
# Usage: slot_test.sh [holders|crash|prefix|template|xvfb|race]... (default: all)
set -uo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
export BUILD="${BUILD:-$ROOT/build}"
SLOT="$ROOT/tools/slot.sh"
export KYR_WINE_TEMPLATE="${KYR_WINE_TEMPLATE:-$BUILD/wine}"
unset KYR_SLOT KYR_SLOT_KIND KYR_SLOT_SESSION DISPLAY

T="$(mktemp -d "$BUILD/slot-test.XXXXXX")"
export KYR_SLOT_ROOT="$T/slots"
failures=0
pids=()
finish() {
  local p
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null; done
  bash "$SLOT" stop
  # A Wine process started while its server was being killed (the crash
  # case) can outlive "wineserver -k" and would hold this script's output
  # open, so that the caller waits on it: end whatever still runs in the
  # test's slots.
  local proc
  for proc in /proc/[0-9]*; do
    [[ "${proc#/proc/}" == "$$" ]] && continue
    grep -qzx "KYR_SLOT_ROOT=$T/slots" "$proc/environ" 2>/dev/null && kill -9 "${proc#/proc/}" 2>/dev/null
  done
  rm -rf "$T"
}
trap finish EXIT

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
# wait_for SECONDS COMMAND...: true once COMMAND succeeds, false after SECONDS.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS >= deadline)) && return 1
    sleep 0.1
  done
}
# gone PID: the process has ended. One whose parent died may stay a zombie
# when the system's first process does not reap it: it runs no more.
gone() {
  local state
  state="$(sed -E 's/.*\) ([A-Za-z]).*/\1/' "/proc/$1/stat" 2>/dev/null)"
  [[ -z "$state" || "$state" == Z || "$state" == X ]]
}
# What a holder records: its display and prefix, whether the display answers
# and what Wine prints of its display in the slot.
HOLDER='printf "%s %s\n" "$DISPLAY" "$WINEPREFIX" > "$1.env"
xdpyinfo >/dev/null 2>&1 && echo display-ok >> "$1.env"
wine cmd /c "echo wine-ok %DISPLAY%" 2>/dev/null </dev/null | tr -d "\r" >> "$1.env"
touch "$1.ready"'

test_holders() {
  export KYR_SLOTS=2
  local p
  for p in a b; do
    bash "$SLOT" run bash -c "$HOLDER"'
      for ((i = 0; i < 600; i++)); do [[ -e "$2" ]] && break; sleep 0.1; done
      date +%s.%N > "$1.end"' _ "$T/$p" "$T/go.$p" &
    pids+=($!)
  done
  wait_for 120 test -e "$T/a.ready" -a -e "$T/b.ready" || { fail "two holders did not hold slots at once"; return; }
  local a b
  a="$(head -n1 "$T/a.env")" b="$(head -n1 "$T/b.env")"
  [[ "${a%% *}" != "${b%% *}" ]] || fail "both holders got display ${a%% *}"
  [[ "${a#* }" != "${b#* }" ]] || fail "both holders got prefix ${a#* }"
  for p in a b; do
    grep -qx display-ok "$T/$p.env" || fail "holder $p: its display does not answer"
    grep -qx "wine-ok $(head -n1 "$T/$p.env" | cut -d' ' -f1)" "$T/$p.env" || fail "holder $p: Wine did not run on its display: $(cat "$T/$p.env")"
  done

  # A third holder waits while both slots are held ...
  bash "$SLOT" run bash -c 'date +%s.%N > "$1"' _ "$T/c.start" 2>"$T/c.err" &
  local third=$!
  pids+=($third)
  wait_for 60 grep -qs "waiting" "$T/c.err" || fail "the third holder did not wait: $(cat "$T/c.err")"
  [[ ! -e "$T/c.start" ]] || fail "the third holder ran while both slots were held"
  # ... and runs once one of them gives its slot back.
  touch "$T/go.a"
  wait_for 60 test -e "$T/c.start" || fail "the third holder did not run after a slot was given back"
  if [[ -e "$T/c.start" && -e "$T/a.end" ]]; then
    awk -v s="$(cat "$T/c.start")" -v e="$(cat "$T/a.end")" 'BEGIN { exit !(s >= e) }' \
      || fail "the third holder started before the first ended"
  fi
  touch "$T/go.b"
  wait "${pids[@]}" 2>/dev/null
  pids=()
}

test_crash() {
  export KYR_SLOTS=1
  # The holder's Wine program hangs (it waits for input that never comes);
  # then the holder is killed, and the program is left behind in the slot.
  # A second program is still starting when the holder dies (it reaches
  # Wine only later, so that the slot's wineserver does not know it yet).
  mkfifo "$T/never"
  bash "$SLOT" run bash -c 'wine cmd /c "set /p x=" <> "$2" & echo $! > "$1"
    bash -c "sleep 5; exec wine cmd /c \"set /p x=\"" <> "$2" & echo $! > "$3"; wait' \
    _ "$T/hung.pid" "$T/never" "$T/late.pid" &
  local holder=$!
  pids+=($holder)
  wait_for 60 test -s "$T/hung.pid" -a -s "$T/late.pid" || { fail "the hanging holder did not start"; return; }
  local hung late
  hung="$(cat "$T/hung.pid")" late="$(cat "$T/late.pid")"
  kill -9 "$holder"
  wait "$holder" 2>/dev/null
  KYR_SLOT_WAIT=60 KYR_SLOT_SESSION=1 bash "$SLOT" run bash -c "$HOLDER" _ "$T/next" \
    || fail "no slot after a holder was killed"
  grep -qx display-ok "$T/next.env" 2>/dev/null || fail "the next holder's display does not answer"
  grep -q "^wine-ok :" "$T/next.env" 2>/dev/null || fail "Wine did not run for the next holder"
  wait_for 30 gone "$hung" || fail "the hung program $hung still runs"
  wait_for 30 gone "$late" || fail "the program $late that was still starting runs on"

  # Under a session the display stays up between holders; one that died is
  # started again for the next holder.
  local d pid
  read -r d pid <"$KYR_SLOT_ROOT/0/display"
  kill "$pid"
  wait_for 30 gone "$pid"
  KYR_SLOT_SESSION=1 bash "$SLOT" run bash -c "$HOLDER" _ "$T/again" || fail "no slot after its display died"
  grep -qx display-ok "$T/again.env" 2>/dev/null || fail "the display was not started again"
}

test_prefix() {
  export KYR_SLOTS=1
  bash "$SLOT" run true || { fail "no slot"; return; }
  rm -rf "$KYR_SLOT_ROOT/0/wine"
  bash "$SLOT" run bash -c "$HOLDER" _ "$T/remade" || fail "no slot after its prefix was removed"
  [[ -f "$KYR_SLOT_ROOT/0/wine/system.reg" ]] || fail "the slot's prefix was not copied again"
  grep -q "^wine-ok :" "$T/remade.env" 2>/dev/null || fail "Wine did not run in the copied prefix"
}

test_xvfb() {
  export KYR_SLOTS=1
  mkdir -p "$T/bin"
  printf '#!/bin/sh\necho "cannot open the screen" >&2\nexit 1\n' >"$T/bin/Xvfb"
  chmod +x "$T/bin/Xvfb"
  bash "$SLOT" stop
  local t0=$SECONDS rc=0
  PATH="$T/bin:$PATH" bash "$SLOT" run touch "$T/ran" 2>"$T/xvfb.err" || rc=$?
  ((rc != 0)) || fail "a holder without a display did not fail"
  [[ ! -e "$T/ran" ]] || fail "the command ran without a display"
  grep -Eq "Xvfb on display :[0-9]+ failed to start" "$T/xvfb.err" || fail "no report with the display number: $(cat "$T/xvfb.err")"
  ((SECONDS - t0 < 120)) || fail "the failed start took $((SECONDS - t0)) s"
}

test_race() {
  # Six starters at once on the same numbers, twice: the second round starts
  # while the first round's servers are being stopped.
  local round k
  for round in 1 2; do
    for ((k = 0; k < 6; k++)); do
      (
        # shellcheck source=../wine-env.sh
        source "$ROOT/tools/wine-env.sh" >/dev/null 2>&1
        if kyr_xvfb_start 600 640 "$T/race.$round.$k.log" "starter $k" 2>"$T/race.$round.$k.err"; then
          echo "$DISPLAY $XVFB_PID" >"$T/race.$round.$k"
          for ((i = 0; i < 600; i++)); do [[ -e "$T/race.stop.$round" ]] && break; sleep 0.05; done
          kill "$XVFB_PID"
          wait "$XVFB_PID" 2>/dev/null
        fi
      ) &
      pids+=($!)
    done
    wait_for 120 bash -c 'n=0; for f in "$1"/race.'"$round"'.[0-9]; do [[ -s "$f" ]] && n=$((n + 1)); done; ((n == 6))' _ "$T" \
      || fail "round $round: not every starter got a display: $(cat "$T"/race.$round.*.err 2>/dev/null)"
    local got
    got="$(cat "$T"/race.$round.[0-9] 2>/dev/null | cut -d' ' -f1 | sort)"
    [[ "$(uniq <<<"$got" | wc -l)" == "$(wc -l <<<"$got")" ]] || fail "round $round: a display was given twice: $got"
    touch "$T/race.stop.$round"
  done
  wait "${pids[@]}" 2>/dev/null
  pids=()
}

test_template() {
  export KYR_SLOTS=1
  local build="$T/build"
  mkdir -p "$build"
  rm -rf "$KYR_SLOT_ROOT/0/wine"
  BUILD="$build" KYR_WINE_TEMPLATE="$build/wine" bash "$SLOT" run bash -c "$HOLDER" _ "$T/template" ||
    { fail "no slot without the prepared prefix"; return; }
  [[ -f "$build/wine/.kyr-prefix" ]] || fail "the prepared prefix was not made by the set-up's step"
  grep -q '^"Managed"="N"' "$build/wine/user.reg" 2>/dev/null || fail "the remade prefix lets a window manager handle windows"
  grep -q '^"csmt"=dword:00000000' "$build/wine/user.reg" 2>/dev/null || fail "the remade prefix hands Direct3D to a second thread"
  grep -q "^wine-ok :" "$T/template.env" 2>/dev/null || fail "Wine did not run in the remade prefix"
  rm -rf "$KYR_SLOT_ROOT/0/wine"
}

cases=("$@")
((${#cases[@]})) || cases=(holders crash prefix template xvfb race)
for c in "${cases[@]}"; do
  echo "== $c"
  before=$failures
  "test_$c"
  ((failures == before)) && echo "ok $c"
done
((failures == 0)) || { echo "$failures failure(s)" >&2; exit 1; }
echo "all passed"
