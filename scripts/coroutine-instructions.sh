#!/bin/sh
# Instructions per coroutine round trip (two switches: ping hands over to
# pong and pong back), COROUTINES_TRANSFER against swapcontext, counted under
# the user-mode emulator: bench_coroutines --count runs 100 and 500 round
# trips and the difference is divided by 400. swapcontext makes a system
# call per switch (it saves and restores the signal mask): the kernel's part
# of it is not counted here, only its instruction in the program.
#   scripts/coroutine-instructions.sh [BENCH_COROUTINES]    (default: build-bench/bench/bench_coroutines)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
bench=${1:-build-bench/bench/bench_coroutines}
[ -x "$bench" ] || { echo "coroutine-instructions: no $bench (make bench builds it)" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
few=100
many=500
for impl in krt ucontext; do
  for n in $few $many; do
    "$here/count-instructions.sh" -n 12 "$bench" --count $impl $n >"$tmp/$impl.$n" 2>/dev/null &
  done
done
wait
count() { head -1 "$tmp/$1" | cut -d' ' -f1; }
ours=$(( ($(count krt.$many) - $(count krt.$few)) / (many - few) ))
peer=$(( ($(count ucontext.$many) - $(count ucontext.$few)) / (many - few) ))
printf '%-24s %12s\n' "per round trip" instructions
printf '%-24s %12d\n' COROUTINES_TRANSFER "$ours" swapcontext "$peer"
awk -v a="$ours" -v b="$peer" 'BEGIN { printf "ratio ours / swapcontext %.3f (system calls not counted)\n", a / b }'
echo
echo "Functions of ours, $many round trips and the start-up:"
tail -n +2 "$tmp/krt.$many"
