#!/usr/bin/env bash
# Build, test and run entry point.
#   tools/build.sh setup   install packages, build target libraries, make the Wine prefix
#   tools/build.sh build   setup + configure + build everything into build/run
#   tools/build.sh test    build + run every test program under Wine (CTest), then
#                          print the time of each stage and the slowest test programs
#   tools/build.sh run     build + start the game on the sample data; returns when it exits
#   tools/build.sh editor  build + start the editor on the sample data; returns when it exits
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export BUILD="${BUILD:-$ROOT/build}"
CMAKE_DIR="$BUILD/cmake"
JOBS="${JOBS:-$(nproc)}"
# The compiler cache lives outside the work tree, so that a fresh clone on the
# same machine (as CI makes) still finds what an earlier build compiled.
export CCACHE_DIR="${CCACHE_DIR:-/var/cache/kyr-ccache}"

# Seconds spent per stage, printed at the end of a test run.
STAGE_SETUP=0 STAGE_BUILD=0 STAGE_TEST=0

do_setup() {
  local t0=$SECONDS
  bash "$ROOT/tools/setup.sh"
  STAGE_SETUP=$((SECONDS - t0))
}

do_build() {
  do_setup
  local t0=$SECONDS
  export KYR_DEPS_PREFIX="$BUILD/deps/install"
  # Configured every time (a second or two): what the set-up built since the
  # last configure (target libraries, SciLexer.dll) is then seen.
  cmake -S "$ROOT" -B "$CMAKE_DIR" -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake" \
    -DKYR_RUN_DIR="$BUILD/run" -DKYR_DEPS_DIR="$BUILD/deps/install" >/dev/null
  cmake --build "$CMAKE_DIR" -j"$JOBS"
  STAGE_BUILD=$((SECONDS - t0))
}

# Starts one display and one persistent wineserver for the whole session:
# the programs that need no slot share them. Programs that read the screen
# or the sound capture take a test slot each (tools/slot.sh); the session
# keeps the slots' displays and wineservers up between programs and stops
# them at its end.
start_session() {
  source "$ROOT/tools/slot.sh"
  bash "$ROOT/tools/slot.sh" reset
  export KYR_SLOT_SESSION=1
  trap 'bash "$ROOT/tools/slot.sh" stop; wineserver -k 2>/dev/null || true; [[ -n "${XVFB_PID:-}" ]] && kill "$XVFB_PID" 2>/dev/null || true' EXIT
  if [[ -z "${DISPLAY:-}" ]]; then kyr_start_xvfb; fi
  wineserver -p >/dev/null 2>&1 || true
  # Start Wine's own services now, detached from the test runner's pipes:
  # started from a test they would inherit its output and keep it open.
  wine wineboot >/dev/null 2>&1 </dev/null || true
  # The programs of the session then start no more of them (tools/wine-run.sh).
  kyr_wine_services_mark "$WINEPREFIX"
}

# The stage times and the five slowest CTest entries of the log.
print_summary() {
  local log="$1"
  echo
  echo "Stages: set-up $(fmt_time "$STAGE_SETUP"), build $(fmt_time "$STAGE_BUILD"), test $(fmt_time "$STAGE_TEST")"
  echo "Slowest test programs:"
  sed -n 's/^ *[0-9]*\/[0-9]* Test *#[0-9]*: \([^ ]*\) .* \([0-9.]*\) sec$/\2 \1/p' "$log" \
    | sort -rn | head -n 5 | while read -r secs name; do printf '  %8.1f s  %s\n' "$secs" "$name"; done
  # What failed, in short, at the end where a shortened log still shows it:
  # each failed case and the first lines of its failure.
  if grep -qE "[1-9][0-9]* tests failed out of" "$log"; then
    echo "Failed cases (first lines of each failure):"
    awk '{ sub(/\r$/, "") } /: Failure$/ { n = 4 } n > 0 { print "  " $0; n--; next }
         /^\[  FAILED  \] .*\(/ || /^FAIL[: ]/ || /^[A-Za-z_.]*(Error|Exception|Failure): / { print "  " $0 }' "$log" | head -n 80
  fi
  if [[ -s "$BUILD/wine-exit-kills.log" ]]; then
    echo "Programs Wine's server killed at their exit after all their tests passed (counted as passed):"
    sed 's/^/  /' "$BUILD/wine-exit-kills.log"
  fi
  if [[ -s "$BUILD/wine-crash-reruns.log" ]]; then
    echo "Programs that crashed and were run once more (the result is the second run's):"
    sed 's/^/  /' "$BUILD/wine-crash-reruns.log"
  fi
}
fmt_time() { printf '%d min %02d s' $(($1 / 60)) $(($1 % 60)); }

do_test() {
  do_build
  start_session
  local t0=$SECONDS rc=0 log="$CMAKE_DIR/ctest-output.log"
  rm -f "$BUILD/wine-exit-kills.log" "$BUILD/wine-crash-reruns.log"
  export KYR_SLOTS="${KYR_SLOTS:-${TEST_JOBS:-$(nproc)}}"
  # The platform check first: a window with a Direct3D 9 device, a cleared
  # back buffer read back, and DirectSound on the null device. Without it
  # every program test would fail for the same reason.
  (cd "$BUILD/run" && wine "$BUILD/run/bin/core_platform_tests.exe" --gtest_filter='Platform*') || rc=$?
  (cd "$CMAKE_DIR" && ctest --output-on-failure -j"${TEST_JOBS:-$(nproc)}" "$@") 2>&1 | tee "$log" || rc=$?
  STAGE_TEST=$((SECONDS - t0))
  print_summary "$log"
  return "$rc"
}

# The game on the sample data, from the run folder (its working folder): the
# intro movie, then the main menu; returns when the game exits.
do_run() {
  do_build
  start_session
  (cd "$BUILD/run" && wine "$BUILD/run/bin/game_kyr.exe")
}

# The editor on the sample data: build, start the session, run the program in
# the run folder (its working folder) and wait until it exits (F9 or "Exit").
do_editor() {
  do_build
  start_session
  (cd "$BUILD/run" && wine "$BUILD/run/bin/kyr_editor.exe")
}

cmd="${1:-test}"; shift || true
case "$cmd" in
  setup) do_setup ;;
  build) do_build ;;
  test) do_test "$@" ;;
  run) do_run "$@" ;;
  editor) do_editor "$@" ;;
  *) echo "usage: $0 setup|build|test|run|editor" >&2; exit 2 ;;
esac
