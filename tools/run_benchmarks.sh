#!/usr/bin/env bash
# Runs every benchmark of bench/ one after another (run by hand after a build,
# never part of CI's pass or fail) and prints one table of the figures named
# in bench/targets.txt: figure, target, met or missed.
#   bash tools/run_benchmarks.sh [name ...]   only the named programs (bench_text ...)
#   BENCH_BIN=other_bin bash tools/run_benchmarks.sh   programs of another folder of the run folder
# Each program's output is kept in build/bench/<name>.txt. The programs run
# with the run folder as their working folder (they load content from it);
# the shell benchmarks of bench/ (which also time peer tools) are run by hand.
# The machine may be shared: figures of one run are noisy.
set -uo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD:-$ROOT/build}"
BIN_NAME="${BENCH_BIN:-bin}"
BIN="$BUILD/run/$BIN_NAME"
OUT="$BUILD/bench"
TARGETS="$ROOT/bench/targets.txt"
TIMEOUT="${BENCH_TIMEOUT:-900}"
mkdir -p "$OUT"

programs=()
if [[ $# -gt 0 ]]; then
  programs=("$@")
else
  for src in "$ROOT"/bench/*.cpp; do programs+=("$(basename "$src" .cpp)"); done
fi

for name in "${programs[@]}"; do
  exe="$BIN/$name.exe"
  if [[ ! -f "$exe" ]]; then
    echo "$name: not built" | tee "$OUT/$name.txt"
    continue
  fi
  echo "== $name"
  start=$(date +%s)
  (cd "$BUILD/run" && timeout "$TIMEOUT" "$ROOT/tools/wine-run.sh" "$BIN_NAME/$name.exe") 2>&1 | tr -d '\r' >"$OUT/$name.txt"
  rc=${PIPESTATUS[0]}
  echo "   exit $rc after $(( $(date +%s) - start )) s, output in $OUT/$name.txt"
done

# The figure of a line: its last number before "(target", else its last number.
figure() {
  local line="${1%%(target*}"
  grep -oE '[0-9]+(\.[0-9]+)?' <<<"$line" | tail -n 1
}

echo
printf '%-22s %-36s %10s %10s  %s\n' program figure value target result
while IFS='|' read -r prog label target dir; do
  prog="$(xargs <<<"$prog")"
  [[ -z "$prog" || "$prog" == \#* ]] && continue
  label="$(sed -e 's/^ *//' -e 's/ *$//' <<<"$label")"
  target="$(xargs <<<"$target")"
  dir="$(xargs <<<"$dir")"
  if [[ $# -gt 0 && ! " $* " == *" $prog "* ]]; then continue; fi
  file="$OUT/$prog.txt"
  value=""
  if [[ -f "$file" ]]; then
    line="$(grep -F -m1 -- "$label" "$file")"
    [[ -n "$line" ]] && value="$(figure "$line")"
  fi
  if [[ -z "$value" ]]; then
    result="no figure"
    value="-"
  elif awk -v v="$value" -v t="$target" -v d="$dir" 'BEGIN { exit !((d == ">=") ? v >= t : v <= t) }'; then
    result="met"
  else
    result="missed"
  fi
  printf '%-22s %-36s %10s %10s  %s\n' "$prog" "$label" "$value" "$dir $target" "$result"
done <"$TARGETS"
