# Sourced by the instruction counters of single operations: runs a bench
# program's --count mode for `few` and for `many` operations under the
# instruction counter (in parallel) and gives one operation's instructions as
# the difference, divided by many - few. Set `here`, `bench`, `few`, `many`
# and `top` (the functions listed) before sourcing; `tmp` is made here.
[ -x "$bench" ] || { echo "$(basename "$0" .sh): no $bench (make bench builds it)" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# count_both IMPL...: counts every IMPL with few and with many operations.
count_both() {
  for impl in "$@"; do
    for n in $few $many; do
      "$here/count-instructions.sh" -n "$top" "$bench" --count "$impl" "$n" >"$tmp/$impl.$n" 2>/dev/null &
    done
  done
  wait
}

# per_op IMPL: the instructions of one operation.
per_op() {
  echo $(( ($(head -1 "$tmp/$1.$many" | cut -d' ' -f1) - $(head -1 "$tmp/$1.$few" | cut -d' ' -f1)) / (many - few) ))
}

# functions_of IMPL: the counter's list of functions for the many operations.
functions_of() { tail -n +2 "$tmp/$1.$many"; }
