#!/usr/bin/env bash
# Processor time of every compile and link of a build, to find what makes a
# clean build slow.
#   As the compiler and linker launcher of a build folder of its own:
#     cmake -S . -B build/times -DCMAKE_TOOLCHAIN_FILE=$PWD/cmake/mingw-w64.cmake \
#       -DCMAKE_CXX_COMPILER_LAUNCHER=$PWD/tools/compile-times.sh \
#       -DCMAKE_CXX_LINKER_LAUNCHER=$PWD/tools/compile-times.sh ...
#     CCACHE_DISABLE=1 KYR_TIME_LOG=/tmp/times.log cmake --build build/times -j6
#   each command appends "cpu_seconds wall_seconds cc|link output" to
#   $KYR_TIME_LOG (cpu: user + system time of the command and its children).
#   tools/compile-times.sh --summary LOG   seconds per target, the largest first
set -uo pipefail

summary() {
  awk '{ t = $4; if ($3 == "link") t = "(links)"
         else if (match(t, /CMakeFiles\/[^\/]+\.dir\//)) t = substr(t, RSTART + 11, RLENGTH - 16)
         cpu[t] += $1; n[t]++; all += $1 }
       END { for (t in cpu) printf "%8.1f s %5d  %s\n", cpu[t], n[t], t
             printf "%8.1f s total\n", all }' "$1" | sort -rn
}

if [[ "${1:-}" == "--summary" ]]; then
  summary "$2"
  exit 0
fi

out=? prev=
for arg in "$@"; do
  [[ "$prev" == "-o" ]] && out="$arg"
  prev="$arg"
done
kind=cc
[[ "$out" == *.exe || "$out" == *.dll ]] && kind=link
times=$(mktemp)
/usr/bin/time -f '%U %S %e' -o "$times" "$@"
rc=$?
read -r user sys wall < "$times"
rm -f "$times"
echo "$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }') $wall $kind $out" >> "${KYR_TIME_LOG:-/tmp/kyr-compile-times.log}"
exit "$rc"
