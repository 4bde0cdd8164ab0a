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
few=100
many=500
top=16
. "$here/instructions-per-op.sh"
. "$here/instructions-row.sh"
count_both krt cxx
ours=$(per_op krt)
peer=$(per_op cxx)
instructions_row exception "round trip" "$ours" "$peer"
printf '%-24s %12s\n' "per round trip" instructions
printf '%-24s %12d\n' "trap and catch" "$ours" "C++ throw/catch" "$peer"
awk -v a="$ours" -v b="$peer" 'BEGIN { printf "ours is %.1f times fewer instructions\n", b / a }'
echo
echo "Functions of ours, $many round trips and the start-up (? is the C library):"
functions_of krt
