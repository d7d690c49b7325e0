#!/usr/bin/env bash
# The debris pillar's 50 fragments, made by the build: the boxes as model
# converter input (tools/make_pillar_fragments.py), their models made with
# our tool_modelconv and their convex hulls cooked with our physics layer,
# both under Wine, into the run folder's models\kyr\destruction\pillar\.
#   tools/make_pillar.sh WORK_DIR RUN_DIR TOOL_MODELCONV.exe COOKER.exe STAMP
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD:-$ROOT/build}"
source "$ROOT/tools/wine-env.sh"

cleanup() { [[ -n "${XVFB_PID:-}" ]] && kill "$XVFB_PID" 2>/dev/null || true; }
trap cleanup EXIT
if [[ -z "${DISPLAY:-}" ]]; then
  kyr_start_xvfb
fi
# One wineserver for the 50 conversions and the cooker (as tools/make_fonts.sh
# does): each start then finds the prefix's registry loaded.
wineserver -p5 >/dev/null 2>&1 </dev/null || true
WORK="$1" RUN="$2" MODELCONV="$3" COOKER="$4" STAMP="$5"
OUT="$RUN/models/kyr/destruction/pillar"
rm -rf "$WORK"
python3 "$ROOT/tools/make_pillar_fragments.py" "$WORK"
# One file at a time: the converter writes each model beside its source (a
# walk would take the run folder's whole _models folder).
SOURCES="$WORK/_models/kyr/destruction/pillar"
for ase in "$SOURCES"/*.ase; do
  wine "$MODELCONV" -convert "Z:${ase//\//\\}" </dev/null >>"$WORK/modelconv.log" 2>&1 || {
    cat "$WORK/modelconv.log"; exit 1; }
done
mkdir -p "$OUT"
cp "$SOURCES"/*.model "$OUT/"
(cd "$RUN" && wine "$COOKER" </dev/null)
touch "$STAMP"
