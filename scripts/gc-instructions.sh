#!/bin/sh
# Instructions per explicit collection of the long-lived data of bench_gc (a
# tree of depth 16 and an array of 500,000 LONGREALs: 131,072 objects to
# mark), ours against the conservative collector, counted under the user-mode
# emulator: the program runs with 5 and with 0 collections after building the
# data, and the difference is divided by 5.
# Then one collection of a heap that is mostly garbage, as the binary-trees
# workload meets it: the long-lived data beside a full budget of dead 16-byte
# records (ours: as many as the budget left after a collection pays for, no
# collection starting; the other collector: as many, made with collection
# disabled), counted with and without the collection (bench_gc --garbage).
# The other collector sweeps lazily: its figure is the marking and the
# reclaiming that GC_gcollect does at once (blocks with no object marked go
# back whole); the sweeping of the other blocks comes with later allocation
# and is not in it. Ours returns with every block swept.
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
# The program's own line (records made, objects reclaimed) goes to standard error.
for c in 0 1; do
  "$here/count-instructions.sh" -n 100 "$bench" --garbage krt $c >"$tmp/gkrt.$c" 2>"$tmp/gkrt.$c.out" &
done
wait
dead_records=$(tail -1 "$tmp/gkrt.0.out" | cut -d' ' -f1)
reclaimed=$(tail -1 "$tmp/gkrt.1.out" | cut -d' ' -f2)
for c in 0 1; do
  "$here/count-instructions.sh" -n 100 "$bench" --garbage boehm $c "$dead_records" >"$tmp/gboehm.$c" 2>/dev/null &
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

echo
echo "One collection of the long-lived data beside $dead_records dead records (ours reclaimed $reclaimed):"
printf '%-12s %16s %18s %22s\n' collector "per collection" "per dead record" "beyond long-lived/dead"
for impl in krt boehm; do
  per=$(( $(count g$impl.1) - $(count g$impl.0) ))
  eval "long=\$per_$impl"
  awk -v i=$impl -v p=$per -v d="$dead_records" -v l="$long" \
    'BEGIN { printf "%-12s %16d %18.1f %22.1f\n", i, p, p / d, (p - l) / d }'
  eval "g_$impl=$per"
done
awk -v a="$g_krt" -v b="$g_boehm" 'BEGIN { printf "ratio ours / GC_gcollect %.3f\n", a / b }'
instructions_row gc-garbage "beside $dead_records dead records" "$g_krt" "$g_boehm"
echo
echo "Functions of ours in that collection (with it less without it):"
# Each run lists its 100 busiest functions; a function missing from the run
# without the collection counts 0 there.
{ tail -n +2 "$tmp/gkrt.0" | sed 's/^/0 /'; tail -n +2 "$tmp/gkrt.1" | sed 's/^/1 /'; } |
  awk '{ n[$3] += ($1 ? $2 : -$2) } END { for (f in n) if (n[f] > 0) printf "%14d  %s\n", n[f], f }' |
  sort -rn | head -12
