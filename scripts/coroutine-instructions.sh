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
few=100
many=500
top=12
. "$here/instructions-per-op.sh"
. "$here/instructions-row.sh"
count_both krt ucontext
ours=$(per_op krt)
peer=$(per_op ucontext)
instructions_row coroutine "round trip" "$ours" "$peer"
printf '%-24s %12s\n' "per round trip" instructions
printf '%-24s %12d\n' COROUTINES_TRANSFER "$ours" swapcontext "$peer"
awk -v a="$ours" -v b="$peer" 'BEGIN { printf "ratio ours / swapcontext %.3f (system calls not counted)\n", a / b }'
echo
echo "Functions of ours, $many round trips and the start-up:"
functions_of krt
