#!/usr/bin/env bash
# Times the model converter and another converter on the same generated
# scene (about 200,000 faces, about 80 MB; the generator of the reader
# benchmark, bench_ase_scene.h):
#   - bench_modelconv.exe: the conversion in-process, as the tool does it;
#   - tool_modelconv.exe in a scratch run folder: the wall time including
#     Wine's start, best of three;
#   - the Open Asset Import Library's "assimp export big.ase out.obj" (Debian
#     package assimp-utils), natively, best of three;
# and prints the peer's seconds divided by ours (1 or more: ours is not slower).
#
#   bash bench/bench_modelconv.sh        (after a build)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BIN="$ROOT/build/run/bin"
WORK=/dev/shm/bench_modelconv.$$
[[ -d /dev/shm ]] || WORK="${TMPDIR:-/tmp}/bench_modelconv.$$"
if ! command -v assimp >/dev/null; then
  echo "assimp not found: apt-get install assimp-utils" >&2
  exit 1
fi
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/bin" "$WORK/_models" "$WORK/models"
for f in tool_modelconv.exe core.dll ulmex_tools.dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
  ln "$BIN/$f" "$WORK/bin/$f" 2>/dev/null || cp "$BIN/$f" "$WORK/bin/$f"
done
winpath() { echo "Z:${1//\//\\}"; }

"$ROOT/tools/wine-run.sh" "$BIN/bench_modelconv.exe" --write "$(winpath "$WORK/_models/big.ase")"
echo "scene: $(ls -l "$WORK/_models/big.ase" | awk '{printf "%.1f MB", $5 / 1048576}')"

OURS_LOG="$("$ROOT/tools/wine-run.sh" "$BIN/bench_modelconv.exe" "$(winpath "$WORK/_models/big.ase")" \
  "$(winpath "$WORK/inprocess.model")" | tr -d '\r')"
echo "$OURS_LOG"
INPROC="$(sed -n 's/^in-process conversion[^:]*: *\([0-9.]*\).*/\1/p' <<<"$OURS_LOG")"

best() { sort -g | head -1; }
TOOL="$(for i in 1 2 3; do
  s=$(date +%s.%N); "$ROOT/tools/wine-run.sh" "$WORK/bin/tool_modelconv.exe" >/dev/null 2>&1; e=$(date +%s.%N)
  awk -v s="$s" -v e="$e" 'BEGIN { printf "%.3f\n", e - s }'
done | best)"
[[ -s "$WORK/models/big.model" ]] || { echo "tool_modelconv wrote no model" >&2; exit 1; }
PEER="$(for i in 1 2 3; do
  s=$(date +%s.%N); assimp export "$WORK/_models/big.ase" "$WORK/out.obj" >/dev/null 2>&1; e=$(date +%s.%N)
  awk -v s="$s" -v e="$e" 'BEGIN { printf "%.3f\n", e - s }'
done | best)"

echo "peer (assimp export big.ase out.obj):       ${PEER} s"
echo "ours in-process (bench_modelconv.exe):      ${INPROC} s"
echo "ours tool_modelconv.exe with Wine's start:  ${TOOL} s"
awk -v p="$PEER" -v o="$INPROC" 'BEGIN { printf "peer / ours in-process:                     %7.2f\n", p / o }'
awk -v p="$PEER" -v o="$TOOL" 'BEGIN { printf "peer / ours with Wine start:                %7.2f\n", p / o }'
