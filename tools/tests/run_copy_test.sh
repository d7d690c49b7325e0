#!/usr/bin/env bash
# Tests of a test entry's own run folder (tools/run-copy.sh, and
# tools/wine-run.sh under KYR_RUN_COPY), on a small stand-in run folder and
# stand-ins for wine and wineserver:
#   what a program writes, creates or deletes in its copy leaves the shared
#   folder as it was (settings and saves written in place included); the
#   program runs in its copy, from the copy's bin folder; two entries run
#   side by side in two copies; the copy goes after a passing run and stays
#   after a failing one; a name that is not plain is refused.
set -uo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
T="$(mktemp -d "${TMPDIR:-/tmp}/run-copy-test.XXXXXX")"
trap 'rm -rf "$T"' EXIT
mkdir -p "$T/bin" "$T/build" "$T/run/bin" "$T/run/config" "$T/run/save/kyr" "$T/run/maps/kyr/level_small"
# The stand-in wine: "wineboot" does nothing; a program is a script of shell
# commands in the file named as the program, given its own path.
printf '#!/bin/sh\n[ "$1" = wineboot ] && exit 0\nexec sh "$1" "$1"\n' >"$T/bin/wine"
printf '#!/bin/sh\nexit 0\n' >"$T/bin/wineserver"
chmod +x "$T/bin/wine" "$T/bin/wineserver"
export PATH="$T/bin:$PATH" BUILD="$T/build" DISPLAY=:0
unset KYR_SLOT_KIND KYR_SLOT KYR_RUN_COPY KYR_RUN_COPY_OWN

R="$T/run"
echo keys >"$R/config/keys.txt"
echo old >"$R/save/kyr/a.savegame"
echo level >"$R/maps/kyr/level_small/mapinfo.txt"
echo readme >"$R/README.txt"
# The program: writes in place, creates, deletes, and reports where it ran.
cat >"$R/bin/prog.exe" <<'EOF'
echo "cwd=$PWD program=$1"
echo new >config/keys.txt
echo new >save/kyr/a.savegame
echo scratch >README.txt
mkdir maps/kyr/level_d && echo copy >maps/kyr/level_d/mapinfo.txt
rm maps/kyr/level_small/mapinfo.txt
sleep 1
printf '[==========] 1 test from 1 test suite ran. (1 ms total)\r\n[  PASSED  ] 1 test.\r\n'
EOF
printf 'echo "cwd=$PWD"; exit 3\n' >"$R/bin/fail.exe"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
same() { [[ "$(cat "$1" 2>/dev/null)" == "$2" ]] || fail "$1 holds '$(cat "$1" 2>/dev/null)', not '$2'"; }

# Two entries side by side.
(cd "$R" && KYR_RUN_COPY=one bash "$ROOT/tools/wine-run.sh" "$R/bin/prog.exe" >"$T/one.out" 2>"$T/one.err") &
a=$!
(cd "$R" && KYR_RUN_COPY=two bash "$ROOT/tools/wine-run.sh" "$R/bin/prog.exe" >"$T/two.out" 2>"$T/two.err") &
b=$!
wait "$a" || fail "entry one: exit code $? ($(cat "$T/one.err"))"
wait "$b" || fail "entry two: exit code $? ($(cat "$T/two.err"))"
for n in one two; do
  grep -q "^cwd=$BUILD/run-copies/$n program=$BUILD/run-copies/$n/bin/prog.exe" "$T/$n.out" \
    || fail "entry $n did not run in its copy: $(head -n 1 "$T/$n.out")"
  [[ -e "$BUILD/run-copies/$n" ]] && fail "the copy of passing entry $n is still there"
done
same "$R/config/keys.txt" keys
same "$R/save/kyr/a.savegame" old
same "$R/README.txt" readme
same "$R/maps/kyr/level_small/mapinfo.txt" level
[[ -e "$R/maps/kyr/level_d" ]] && fail "a folder made in a copy appeared in the shared run folder"

# A failing run keeps its copy; the next run of the entry starts afresh.
rc=0
(cd "$R" && KYR_RUN_COPY=kept bash "$ROOT/tools/wine-run.sh" bin/fail.exe >"$T/kept.out" 2>"$T/kept.err") || rc=$?
((rc == 3)) || fail "a failing program's code came back as $rc, not 3"
grep -q "^cwd=$BUILD/run-copies/kept" "$T/kept.out" || fail "a relative program path did not run in the copy"
[[ -d "$BUILD/run-copies/kept" ]] || fail "the copy of a failing run was removed"
grep -q "run folder of this run is kept" "$T/kept.err" || fail "the kept copy is not named"
echo stale >"$BUILD/run-copies/kept/stale.txt"
(cd "$R" && KYR_RUN_COPY=kept bash "$ROOT/tools/wine-run.sh" bin/fail.exe >/dev/null 2>&1)
[[ -e "$BUILD/run-copies/kept/stale.txt" ]] && fail "a new run of an entry kept what the last one left"

# Names that are not plain are refused before anything is made or removed.
for bad in "../x" "a b" "/tmp"; do
  rc=0
  (cd "$R" && KYR_RUN_COPY="$bad" bash "$ROOT/tools/wine-run.sh" bin/prog.exe >/dev/null 2>"$T/bad.err") || rc=$?
  ((rc == 2)) || fail "KYR_RUN_COPY='$bad': exit code $rc, not 2"
done
same "$R/config/keys.txt" keys

((failures == 0)) || { echo "$failures failure(s)" >&2; exit 1; }
echo "all passed"
