#!/usr/bin/env bash
# Times our ASE reader and another importer on the same generated scene:
# runs bench_ase_reader.exe (which writes the scene and keeps it), then the
# Open Asset Import Library's "assimp info" (Debian package assimp-utils) on
# that file, and prints the peer's seconds divided by ours (1 or more: ours is
# at least as fast).
#
#   bash bench/bench_ase_reader.sh        (after a build)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SCENE=/dev/shm/bench_ase_reader.ase
[[ -d /dev/shm ]] || SCENE="${TMPDIR:-/tmp}/bench_ase_reader.ase"
if ! command -v assimp >/dev/null; then
  echo "assimp not found: apt-get install assimp-utils" >&2
  exit 1
fi
trap 'rm -f "$SCENE"' EXIT
OURS_LOG="$("$ROOT/tools/wine-run.sh" "$ROOT/build/run/bin/bench_ase_reader.exe" "Z:${SCENE//\//\\}" --keep | tr -d '\r')"
echo "$OURS_LOG"
OURS="$(sed -n 's/^import (LoadFromFile) seconds: *\([0-9.]*\).*/\1/p' <<<"$OURS_LOG")"
PEER="$(assimp info "$SCENE" 2>&1 | sed -n 's/.*import took approx\. \([0-9.e+-]*\) seconds.*/\1/p')"
echo "peer (assimp info) import:            ${PEER} s"
echo "ours (file read + ASE reader):        ${OURS} s"
awk -v p="$PEER" -v o="$OURS" 'BEGIN { printf "peer / ours:                          %7.2f\n", p / o }'
