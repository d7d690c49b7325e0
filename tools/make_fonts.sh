#!/usr/bin/env bash
# Makes the named fonts of data/fonts/fonts.txt into a folder with our own
# tool_fontgen under Wine (see tools/make_fonts.py).
#   tools/make_fonts.sh LIST OUT_DIR TOOL_FONTGEN.exe [STAMP]
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD:-$ROOT/build}"
source "$ROOT/tools/wine-env.sh"

cleanup() { [[ -n "${XVFB_PID:-}" ]] && kill "$XVFB_PID" 2>/dev/null || true; }
trap cleanup EXIT
if [[ -z "${DISPLAY:-}" ]]; then
  kyr_start_xvfb
fi
wineserver -p5 >/dev/null 2>&1 </dev/null || true
python3 "$ROOT/tools/make_fonts.py" "$1" "$2" "$3"
if [[ -n "${4:-}" ]]; then touch "$4"; fi
