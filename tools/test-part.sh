#!/usr/bin/env bash
# Runs one part of a GoogleTest program: of its test suites in listing order,
# every N-th starting at the I-th (I from 1). Whole suites stay together, so
# tests that share a fixture's files never run in two parts at once.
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
filter="" k=0
while IFS= read -r line; do
  [[ "$line" =~ ^([A-Za-z0-9_/]+)\.($|\ ) ]] || continue
  if ((k % parts == part - 1)); then
    filter+="${filter:+:}${BASH_REMATCH[1]}.*"
  fi
  k=$((k + 1))
done <<<"$listing"
if ((k == 0)); then
  echo "test-part: $program lists no tests" >&2
  exit 1
fi
if [[ -z "$filter" ]]; then
  echo "test-part: part $part of $parts has no suite ($k suites)"
  exit 0
fi
exec "$ROOT/tools/wine-run.sh" "$program" "--gtest_filter=$filter" "$@"
