#!/usr/bin/env bash
# Runs one Windows program under Wine, headless: the project's own Wine
# prefix, an X display (the caller's $DISPLAY, else an Xvfb for this run)
# and an ALSA null device whose output is captured to a file.
#   tools/wine-run.sh program.exe [args...]
set -uo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD:-$ROOT/build}"
source "$ROOT/tools/wine-env.sh"

cleanup() { [[ -n "${XVFB_PID:-}" ]] && kill "$XVFB_PID" 2>/dev/null; }
trap cleanup EXIT
if [[ -z "${DISPLAY:-}" ]]; then
  kyr_start_xvfb
fi
# Wine's background services must not hold this run's output open: start
# them first with no descriptors of ours (a no-op when a session runs them).
wineserver -p5 >/dev/null 2>&1 </dev/null || true
wine wineboot >/dev/null 2>&1 </dev/null || true
wine "$@"
