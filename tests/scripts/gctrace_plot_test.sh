#!/usr/bin/env bash
# scripts/gctrace-plot on a small trace mixed with a program's own lines, and
# on a file that two runs share: it draws a well-formed SVG over the
# collection number and over time whose panels line up, with whole
# collection numbers, bars inside their frame, a series per run and the
# marks of causes and compaction (gctrace_plot_svg.py reads them from the
# SVG's coordinates); a file without trace lines is refused.
#   gctrace_plot_test.sh PLOT
set -uo pipefail
plot=$1
check="$(dirname "$0")/gctrace_plot_svg.py"
if ! command -v python3 >/dev/null; then
  echo "skipped: python3, which reads the pictures, is not installed"
  exit 77
fi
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
# A second program appended its lines to the same file.
cat "$tmp/trace" >"$tmp/shared"
cat >>"$tmp/shared" <<'TRACE'
gc 1 cause=limit defrag=no time_us=2000 heap=200000->150000 objects=150->100 freed=50 blocks=10 busy=163840 finalised=0 pause_us=3000 mark_us=2000 sweep_us=800 finalise_us=9 compact_us=0 limit=1073741824
gc 2 cause=alloc defrag=yes time_us=9000 heap=250000->100000 objects=133->110 freed=23 blocks=12 busy=196608 finalised=0 pause_us=2000 mark_us=500 sweep_us=300 finalise_us=100 compact_us=900 limit=1073741824
TRACE
fail() { echo "gctrace_plot: $*"; exit 1; }
for trace in trace:1 shared:2; do
  runs=${trace#*:}
  trace=${trace%:*}
  for option in "" -t; do
    out="$tmp/$trace$option.svg"
    bash "$plot" $option "$tmp/$trace" "$out" || fail "plot $option of $trace failed"
    xmllint --noout "$out" || fail "plot $option of $trace: not well-formed XML"
    [ "$(xmllint --xpath 'local-name(/*)' "$out")" = svg ] || fail "plot $option of $trace: the root is not svg"
    whole=1
    [ "$option" = -t ] && whole=0
    python3 "$check" "$out" "$runs" $whole || fail "plot $option of $trace is not what it should show"
  done
done
echo "program output only" >"$tmp/none"
message=$(bash "$plot" "$tmp/none" "$tmp/none.svg" 2>&1) && fail "a file without trace lines was plotted"
[ "$message" = "gctrace-plot: no trace lines in $tmp/none" ] || fail "message: $message"
[ ! -e "$tmp/none.svg" ] || fail "a picture was made of no trace"
echo "gctrace_plot: ok"
