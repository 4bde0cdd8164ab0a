#!/bin/sh
# Instructions per explicit collection of the long-lived data of bench_gc (a
# tree of depth 16 and an array of 500,000 LONGREALs: 131,072 objects to
# mark), ours against the conservative collector, counted under the user-mode
# emulator: the program runs with 5 and with 0 collections after building the
# data, and the difference is divided by 5.
#   scripts/gc-instructions.sh [BENCH_GC]    (default: build-bench/bench/bench_gc)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/instructions-row.sh"
bench=${1:-build-bench/bench/bench_gc}
[ -x "$bench" ] || { echo "gc-instructions: no $bench (make bench builds it)" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for impl in krt boehm; do
  for n in 0 5; do
    "$here/count-instructions.sh" -n 12 "$bench" --pause $impl $n >"$tmp/$impl.$n" 2>/dev/null &
  done
done
wait
objects=131072
count() { head -1 "$tmp/$1" | cut -d' ' -f1; }
printf '%-12s %16s %18s\n' collector "per collection" "per marked object"
for impl in krt boehm; do
  per=$(( ($(count $impl.5) - $(count $impl.0)) / 5 ))
  printf '%-12s %16d %18d\n' $impl $per $((per / objects))
  eval "per_$impl=$per"
done
awk -v a="$per_krt" -v b="$per_boehm" 'BEGIN { printf "ratio ours / GC_gcollect %.3f\n", a / b }'
instructions_row gc-collect "long-lived data, $objects objects" "$per_krt" "$per_boehm"
echo
echo "Functions of ours, 5 collections and the building of the data:"
tail -n +2 "$tmp/krt.5"
