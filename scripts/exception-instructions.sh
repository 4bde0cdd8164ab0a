#!/bin/sh
# Instructions per exception round trip (install a handler frame, raise a
# range trap in a called procedure, catch it, remove the frame), the
# run-time's trap and catch against a C++ throw caught one call up, counted
# under the user-mode emulator: bench_exceptions --count runs 100 and 500
# round trips and the difference is divided by 400.
#   scripts/exception-instructions.sh [BENCH_EXCEPTIONS]    (default: build-bench/bench/bench_exceptions)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bench=${1:-build-bench/bench/bench_exceptions}
[ -x "$bench" ] || { echo "exception-instructions: no $bench (make bench builds it)" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
few=100
many=500
for impl in krt cxx; do
  for n in $few $many; do
    "$here/count-instructions.sh" -n 16 "$bench" --count $impl $n >"$tmp/$impl.$n" 2>/dev/null &
  done
done
wait
count() { head -1 "$tmp/$1" | cut -d' ' -f1; }
ours=$(( ($(count krt.$many) - $(count krt.$few)) / (many - few) ))
peer=$(( ($(count cxx.$many) - $(count cxx.$few)) / (many - few) ))
printf '%-24s %12s\n' "per round trip" instructions
printf '%-24s %12d\n' "trap and catch" "$ours" "C++ throw/catch" "$peer"
awk -v a="$ours" -v b="$peer" 'BEGIN { printf "ours is %.1f times fewer instructions\n", b / a }'
echo
echo "Functions of ours, $many round trips and the start-up (? is the C library):"
tail -n +2 "$tmp/krt.$many"
