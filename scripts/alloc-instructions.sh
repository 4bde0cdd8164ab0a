#!/bin/sh
# Instructions per allocation of a record of 16, 40 and 200 bytes (typed, one
# pointer field, as bench_alloc allocates them), KRT_NEW against the
# conservative collector's GC_MALLOC and against malloc (which does not
# zero; measured as the benchmark's later batches meet it, after a batch was
# freed, from its bins), no collection in between, counted under
# the user-mode emulator: bench_alloc --count allocates 1000 and 5000 records
# and the difference is divided by 4000. Block refills are part of the figure,
# spread over the objects they serve. Then the same for a local heap's
# DEALLOCATE + ALLOCATE of 16 and 200 bytes against free + malloc, one pair
# per step over a window of 256 live pieces.
#   scripts/alloc-instructions.sh [BENCH_ALLOC]    (default: build-bench/bench/bench_alloc)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
. "$here/instructions-row.sh"
bench=${1:-build-bench/bench/bench_alloc}
[ -x "$bench" ] || { echo "alloc-instructions: no $bench (make bench builds it)" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
few=1000
many=5000
sizes="16 40 200"
# count_sizes SIZES IMPL...: every IMPL at every size, with few and many records.
count_sizes() {
  for size in $1; do
    for impl in $2; do
      for n in $few $many; do
        "$here/count-instructions.sh" -n 12 "$bench" --count $impl $size $n >"$tmp/$impl.$size.$n" 2>/dev/null &
      done
    done
    wait
  done
}
count_sizes "$sizes" "krt boehm mallocfreed"
count_sizes "16 200" "localheap mallocfree"
count() { head -1 "$tmp/$1" | cut -d' ' -f1; }
per() { echo $(( ($(count $1.$2.$many) - $(count $1.$2.$few)) / (many - few) )); }
printf '%-8s %10s %10s %8s %10s %8s\n' bytes KRT_NEW GC_MALLOC ratio malloc ratio
for size in $sizes; do
  awk -v s="$size" -v a="$(per krt $size)" -v b="$(per boehm $size)" -v m="$(per mallocfreed $size)" \
    'BEGIN { printf "%-8s %10d %10d %8.3f %10d %8.3f\n", s, a, b, a / b, m, a / m }'
  instructions_row "new-malloc-$size" "$size-byte record" "$(per krt $size)" "$(per mallocfreed $size)"
done
echo
printf '%-8s %10s %10s %8s\n' bytes LocalHeap free+malloc ratio
for size in 16 200; do
  awk -v s="$size" -v a="$(per localheap $size)" -v b="$(per mallocfree $size)" \
    'BEGIN { printf "%-8s %10d %10d %8.3f\n", s, a, b, a / b }'
  instructions_row localheap "$size bytes" "$(per localheap $size)" "$(per mallocfree $size)"
done
echo
echo "Functions of ours, $many records of 16 bytes and the start-up:"
tail -n +2 "$tmp/krt.16.$many"
