#!/usr/bin/env bash
# scripts/gctrace-plot on a small trace mixed with a program's own lines: it
# draws a well-formed SVG over the collection number and over time, and a
# file without trace lines is refused.
#   gctrace_plot_test.sh PLOT
set -uo pipefail
plot=$1
if ! command -v gnuplot >/dev/null; then
  echo "skipped: gnuplot is not installed (scripts/install-deps.sh installs it)"
  exit 77
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cat >"$tmp/trace" <<'TRACE'
program output
gc 1 cause=explicit defrag=no time_us=3662 heap=2400->1600 objects=150->100 freed=50 blocks=1 busy=16384 finalised=0 pause_us=5749 mark_us=5433 sweep_us=233 finalise_us=9 compact_us=0 limit=1073741824
gc 2 cause=alloc defrag=no time_us=16995 heap=331864->11680 objects=133->110 freed=23 blocks=2 busy=32768 finalised=0 pause_us=679 mark_us=104 sweep_us=571 finalise_us=1 compact_us=0 limit=1073741824
more output
gc 3 cause=local defrag=yes time_us=17835 heap=11680->5840 objects=110->55 freed=55 blocks=2 busy=32768 finalised=1 pause_us=761 mark_us=108 sweep_us=86 finalise_us=0 compact_us=560 limit=1073741824
TRACE
fail() { echo "gctrace_plot: $*"; exit 1; }
for option in "" -t; do
  out="$tmp/plot$option.svg"
  bash "$plot" $option "$tmp/trace" "$out" || fail "plot $option failed"
  xmllint --noout "$out" || fail "plot $option: not well-formed XML"
  [ "$(xmllint --xpath 'local-name(/*)' "$out")" = svg ] || fail "plot $option: the root is not svg"
  grep -q '<path' "$out" || fail "plot $option: nothing drawn"
done
echo "program output only" >"$tmp/none"
message=$(bash "$plot" "$tmp/none" "$tmp/none.svg" 2>&1) && fail "a file without trace lines was plotted"
[ "$message" = "gctrace-plot: no trace lines in $tmp/none" ] || fail "message: $message"
[ ! -e "$tmp/none.svg" ] || fail "a picture was made of no trace"
echo "gctrace_plot: ok"
