#!/bin/sh
# Instructions per call of the string, arithmetic, library and channel entry
# points of the speed table, ours against the C library's or the compiler's
# peer, counted under the user-mode emulator: each bench program's --count
# mode makes N calls and nothing else, and the difference between two N,
# divided by the difference of the N, is one call (one line for the
# channels), the loop that makes the calls included on both sides.
#   scripts/strings-instructions.sh [-j JOBS] [BENCH_DIR [ROW_PATTERN]]
#       BENCH_DIR defaults to build-bench/bench (make bench builds it);
#       ROW_PATTERN (grep -E) keeps the rows whose label matches, e.g. 'LENGTH 8 '
set -eu
jobs=3
if [ "${1:-}" = "-j" ]; then jobs=$2; shift 2; fi
here=$(cd "$(dirname "$0")" && pwd)
. "$here/instructions-row.sh"
dir=${1:-build-bench/bench}
pattern=${2:-.}
for b in bench_strings bench_arith bench_lib bench_channels; do
  [ -x "$dir/$b" ] || { echo "strings-instructions: no $dir/$b (make bench builds it)" >&2; exit 1; }
done
tmp=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$tmp"' EXIT

# aligned NAME OURS PEER LENGTH...: a row for every length at every alignment.
aligned() {
  name=$1 ours=$2 peer=$3
  shift 3
  for length in "$@"; do
    align=0
    while [ $align -lt 16 ]; do
      echo "$name $length @$align|bench_strings|$ours|$peer|$length $align|100|1100"
      align=$((align + 1))
    done
  done
}

# label|program|ours|peer|arguments before N|N1|N2
rows() {
  aligned LENGTH KRT_LENGTH strnlen 8 16 4096
  aligned STRCMP KRT_STRCMP_PROC strncmp 8 16
  echo "ADD64 / int64 add+overflow|bench_arith|KRT_ADD64|int64_add||100|1100"
  echo "SET_EQU / bitset<256> ==|bench_arith|KRT_SET_EQU|bitset_equ||100|1100"
  echo "iscan hex 8 / strtol|bench_lib|iscan_hex8|strtol_hex8||100|1100"
  echo "Pos 64 / strstr|bench_lib|Pos64|strstr64||100|1100"
  echo "TextWrite+WriteLn / fputs (per line)|bench_channels|TextWrite|fputs||1000|3000"
  echo "TextRead / fgetc (per line)|bench_channels|TextRead|fgetc||1000|3000"
}

# summary_row LABEL OURS1 OURS2 PEER1 PEER2 N2-N1: the row's figures for the
# summary, under the key of the timing row it explains.
summary_row() {
  case $1 in
    LENGTH*) key=length-${1#LENGTH } ;;
    STRCMP*) key=strcmp-${1#STRCMP } ;;
    ADD64*) key=add64 ;;
    SET_EQU*) key=set-equ ;;
    iscan*) key=iscan-hex ;;
    Pos*) key=pos-64 ;;
    TextWrite*) key=text-write ;;
    TextRead*) key=text-read ;;
  esac
  instructions_row "${key% @*}" "${1#"${1% @*}" }" "$(awk -v x="$2" -v y="$3" -v d="$6" 'BEGIN { printf "%.1f", (y - x) / d }')" \
    "$(awk -v x="$4" -v y="$5" -v d="$6" 'BEGIN { printf "%.1f", (y - x) / d }')"
}

rows | grep -E "$pattern" >"$tmp/rows" || { echo "strings-instructions: no row matches $pattern" >&2; exit 1; }
# One job per program run: ROW SIDE N.
n=0
while IFS='|' read -r label program ours peer args n1 n2; do
  for side in "$ours" "$peer"; do
    for count in $n1 $n2; do
      echo "$n $program $side $count${args:+ $args}"
    done
  done
  n=$((n + 1))
done <"$tmp/rows" >"$tmp/jobs"
# shellcheck disable=SC2016
DIR=$dir TMP=$tmp xargs -P "$jobs" -L 1 sh -c '
  row=$1 program=$2 side=$3 count=$4; shift 4
  "$0/count-instructions.sh" -n 1 "$DIR/$program" --count "$side" "$@" "$count" 2>/dev/null |
    head -1 | cut -d" " -f1 >"$TMP/$row.$side.$count"
' "$here" <"$tmp/jobs" || true
printf '%-40s %10s %10s %8s\n' row ours peer ratio
n=0
while IFS='|' read -r label program ours peer args n1 n2; do
  get() { cat "$tmp/$n.$1.$2" 2>/dev/null || echo; }
  a1=$(get "$ours" "$n1") a2=$(get "$ours" "$n2") p1=$(get "$peer" "$n1") p2=$(get "$peer" "$n2")
  if [ -z "$a1" ] || [ -z "$a2" ] || [ -z "$p1" ] || [ -z "$p2" ]; then
    printf '%-40s %10s\n' "$label" failed
  else
    awk -v l="$label" -v a1="$a1" -v a2="$a2" -v p1="$p1" -v p2="$p2" -v d=$((n2 - n1)) \
      'BEGIN { a = (a2 - a1) / d; p = (p2 - p1) / d; printf "%-40s %10.1f %10.1f %8.3f\n", l, a, p, a / p }'
    summary_row "$label" "$a1" "$a2" "$p1" "$p2" $((n2 - n1))
  fi
  n=$((n + 1))
done <"$tmp/rows"
