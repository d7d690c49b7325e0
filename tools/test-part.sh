#!/usr/bin/env bash
# Runs one part of a GoogleTest program's test suites, split into N parts of
# about the same weight (I from 1). A suite weighs its number of cases plus one
# (its fixture's set-up); the heaviest suites are handed out first, each to the
# lightest part so far (ties: by suite name, then the lower part), so the parts
# do not depend on the order the program lists its suites in. Whole suites stay
# together, so tests that share a fixture's files never run in two parts at once.
# A program whose cases differ much in cost lists its suites' measured
# processor seconds in a file tests/part_weights.txt of a top folder (lines
# "program suite seconds", # for a comment): a suite listed there weighs its
# seconds, one not listed its cases plus one times the program's listed
# seconds per case.
#   tools/test-part.sh I N program.exe [args...]
set -uo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
part="$1" parts="$2" program="$3"
shift 3
if ! [[ "$part" =~ ^[0-9]+$ && "$parts" =~ ^[0-9]+$ ]] || ((part < 1 || part > parts)); then
  echo "usage: $0 I N program.exe [args...] (1 <= I <= N)" >&2
  exit 2
fi

# The listing needs no slot and no run folder of its own: it runs no test.
listing="$(KYR_SLOT_KIND= KYR_RUN_COPY= "$ROOT/tools/wine-run.sh" "$program" --gtest_list_tests 2>/dev/null | tr -d '\r')" || {
  echo "test-part: could not list the tests of $program" >&2
  exit 1
}
# One line per suite: its weight and name, then the suites of this part.
base="$(basename "$program")"
base="${base%.exe}"
weights="$(cat "$ROOT"/*/tests/part_weights.txt 2>/dev/null | awk -v p="$base" '$1 == p && NF >= 3 { printf "%s %s;", $2, $3 }')"
filter="$(LC_ALL=C awk -v part="$part" -v parts="$parts" -v weights="$weights" '
  /^[A-Za-z0-9_\/]+\.($| )/ { name = $1; sub(/\.$/, "", name); order[++k] = name; weight[name] = 1; next }
  /^  [A-Za-z0-9_\/]/ && k > 0 { weight[name]++; cases[name]++ }
  END {
    # Measured seconds where listed; the rest by cases at the listed suites rate.
    nw = split(weights, wl, ";")
    for (i = 1; i <= nw; i++) if (split(wl[i], f, " ") == 2) sec[f[1]] = f[2] + 0
    total = 0; counted = 0
    for (i = 1; i <= k; i++) if (order[i] in sec) { total += sec[order[i]]; counted += cases[order[i]] + 1 }
    if (counted > 0) {
      rate = total / counted
      for (i = 1; i <= k; i++) weight[order[i]] = (order[i] in sec) ? sec[order[i]] : weight[order[i]] * rate
    }
    for (i = 1; i <= parts; i++) load[i] = 0
    # Heaviest first, ties by name: a plain selection sort (a few hundred suites).
    for (n = 1; n <= k; n++) {
      best = 0
      for (i = 1; i <= k; i++) {
        if (taken[i]) continue
        if (!best || weight[order[i]] > weight[order[best]] ||
            (weight[order[i]] == weight[order[best]] && order[i] < order[best])) best = i
      }
      taken[best] = 1
      lightest = 1
      for (i = 2; i <= parts; i++) if (load[i] < load[lightest]) lightest = i
      load[lightest] += weight[order[best]]
      if (lightest == part) out = out (out == "" ? "" : ":") order[best] ".*"
    }
    print k " " out
  }' <<<"$listing")"
k="${filter%% *}"
filter="${filter#* }"
if ((k == 0)); then
  echo "test-part: $program lists no tests" >&2
  exit 1
fi
if [[ -z "$filter" ]]; then
  echo "test-part: part $part of $parts has no suite ($k suites)"
  exit 0
fi
exec "$ROOT/tools/wine-run.sh" "$program" "--gtest_filter=$filter" "$@"
