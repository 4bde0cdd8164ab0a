#!/bin/sh
# Instructions per allocation of a record of 16, 40 and 200 bytes (typed, one
# pointer field, as bench_alloc allocates them), KRT_NEW against the
# conservative collector's GC_MALLOC, no collection in between, counted under
# the user-mode emulator: bench_alloc --count allocates 1000 and 5000 records
# and the difference is divided by 4000. Block refills are part of the figure,
# spread over the objects they serve.
#   scripts/alloc-instructions.sh [BENCH_ALLOC]    (default: build-bench/bench/bench_alloc)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bench=${1:-build-bench/bench/bench_alloc}
[ -x "$bench" ] || { echo "alloc-instructions: no $bench (make bench builds it)" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
few=1000
many=5000
sizes="16 40 200"
for size in $sizes; do
  for impl in krt boehm; do
    for n in $few $many; do
      "$here/count-instructions.sh" -n 12 "$bench" --count $impl $size $n >"$tmp/$impl.$size.$n" 2>/dev/null &
    done
  done
  wait
done
count() { head -1 "$tmp/$1" | cut -d' ' -f1; }
printf '%-8s %10s %10s %8s\n' bytes KRT_NEW GC_MALLOC ratio
for size in $sizes; do
  krt=$(( ($(count krt.$size.$many) - $(count krt.$size.$few)) / (many - few) ))
  boehm=$(( ($(count boehm.$size.$many) - $(count boehm.$size.$few)) / (many - few) ))
  awk -v s="$size" -v a="$krt" -v b="$boehm" 'BEGIN { printf "%-8s %10d %10d %8.3f\n", s, a, b, a / b }'
done
echo
echo "Functions of ours, $many records of 16 bytes and the start-up:"
tail -n +2 "$tmp/krt.16.$many"
