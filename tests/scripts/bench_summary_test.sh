#!/usr/bin/env bash
# Runs scripts/bench-summary on the result files of bench_summary/ (written
# as the benchmark programs and the instruction counters write theirs, with
# made-up figures: no timing or counting is involved) and the made-up floors
# of bench_summary_floors.tsv, and checks the table it prints and writes, its
# met / not met column, the instruction counts and the floors of the rows
# not met, the head under emulation, the table of counts alone, that the
# chart is well-formed SVG naming every row, and the space-time curve's
# table, checks and chart.
#   bench_summary_test.sh SUMMARY FIXTURES WORK
set -uo pipefail
summary=$1 fixtures=$2 work=$3
floors=${fixtures}_floors.tsv
rm -rf "$work" && mkdir -p "$work"
fail() { echo "FAIL: $*"; exit 1; }

# bench_gc's rows first, then bench_strings' (the summary's order of the
# programs), then a program it does not know; a row of several cases shows
# the worst (the highest ratio, or the lowest speed-up) and names it; a
# ratio equal to its goal meets it. Beside each, the instructions of the
# counters' worst case (named when there are several; "-" for a row no
# counter explains); a row not met shows its floor and why ("-" and "no floor
# recorded" when the floors do not list it), a met one neither; a counted row
# that no timing explains follows the timed ones.
expected='| benchmark                          | ratio        | goal         | result    | worst case | ours      | peer      | spread ours / peer | reps | instructions ours / peer | notes              | floor | why not lower               |
| ---------------------------------- | -----------: | -----------: | --------- | ---------- | --------: | --------: | -----------------: | ---: | -----------------------: | ------------------ | ----: | --------------------------- |
| trees time vs peer                 | 0.450        | ≤ 0.45       | met       |            | 0.450 s   | 1.000 s   | 1.0% / 2.0%        | 5    | -                        | 3 vs 9 collections |       |                             |
| trees peak memory vs peer          | 2.000        | ≤ 1.00       | not met   |            | 2048 KiB  | 1024 KiB  | 0.0% / 0.0%        | 5    | -                        |                    | -     | no counter: the heap budget |
| trees longest pause vs peer        | 0.000        | ≤ 0.80       | met       |            | 0.000 ms  | 8.000 ms  | 0.0% / 25.0%       | 5    | -                        | 0 vs 9 collections |       |                             |
| LENGTH vs strnlen, every alignment | 1.200        | ≤ 1.00       | not met   | @3 (of 3)  | 12.00 ns  | 10.00 ns  | 5.0% / 50.0%       | 7    | 12.5 / 10 (@3 of 2)      |                    | 9     | one load and the loop       |
| A & B <faster> "quoted" \| piped   | 10.0× faster | ≥ 10× faster | met       |            | 10.00 ns  | 100.00 ns | 10.0% / 20.0%      | 5    | 30 / 300                 |                    |       |                             |
| slow switch, every alignment       | 20.0× faster | ≥ 20× faster | met       | @1 (of 3)  | 5.00 ns   | 100.00 ns | 0.0% / 0.0%        | 5    | -                        |                    |       |                             |
| round trip vs peer                 | 50.0× faster | ≥ 60× faster | not met   |            | 2.00 ns   | 100.00 ns | 0.0% / 0.0%        | 5    | 71 / 4417                |                    | 56    | two switches and the loop   |
| 10 MB read vs peer                 | 1.258        | ≤ 1.20       | not met   |            | 390.00 ms | 310.00 ms | 1.0% / 2.0%        | 6    | 1257 / 1000              |                    | -     | no floor recorded           |
| collect                            |              |              | not timed |            |           |           |                    |      | 8298470 / 17250000       |                    |       |                             |'

python3 "$summary" --host-mode native --floors "$floors" "$fixtures" "$work/native" >"$work/native.out" || fail "native run exited $?"
actual=$(grep '^|' "$work/native.out")
if [ "$actual" != "$expected" ]; then
  diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual")
  fail "the table"
fi
grep -qx '4 of 8 goals met.' "$work/native.out" || fail "the count of goals met"
grep -q 'EMULATED' "$work/native.out" && fail "a native run said it was emulated"
grep -q 'met, so never shown' "$work/native.out" && fail "a met row showed its floor"
grep -qx -- '- Peers: Peer GC 1.2.3, one marker; glibc 2.36' "$work/native.out" || fail "the peers"
grep -qx -- '- bench_gc, processor: every child pinned to processor 0' "$work/native.out" || fail "a program's note"
cmp -s "$work/native.out" "$work/native/summary.md" || fail "summary.md differs from what was printed"

# Under emulation the head says so first; a program that did not finish is
# named.
python3 "$summary" --host-mode binfmt --floors "$floors" --failed bench_lost --note "shortened runs" "$fixtures" \
  "$work/emulated" \
  >"$work/emulated.out" || fail "emulated run exited $?"
[ "$(sed -n 3p "$work/emulated.out" | cut -c1-11)" = '**EMULATED:' ] || fail "the emulated head"
grep -q 'timings are emulated and meaningless' "$work/emulated.out" || fail "the emulated warning"
grep -qx -- '- \*\*bench_lost did not finish: its rows are missing.\*\*' "$work/emulated.out" || fail "the failed program"
grep -qx -- '- shortened runs' "$work/emulated.out" || fail "the note"
[ "$(grep '^|' "$work/emulated.out")" = "$expected" ] || fail "the table under emulation"

# The charts: well-formed SVG with every row's label (a double quote
# becomes a single one there), the emulated one titled so.
python3 - "$work/native/summary.svg" "$work/emulated/summary.svg" <<'PY' || fail "the chart"
import sys
import xml.etree.ElementTree as ET
labels = ["trees time vs peer", "trees peak memory vs peer", "trees longest pause vs peer",
          "LENGTH vs strnlen, every alignment", "A & B <faster> 'quoted' | piped (1 / speed-up)",
          "slow switch, every alignment (1 / speed-up)", "round trip vs peer (1 / speed-up)", "10 MB read vs peer"]
for path, emulated in ((sys.argv[1], False), (sys.argv[2], True)):
    root = ET.parse(path).getroot()
    if not root.tag.endswith("svg"):
        sys.exit(f"{path}: root {root.tag}")
    texts = ["".join(e.itertext()) for e in root.iter() if e.tag.endswith("text")]
    missing = [l for l in labels if l not in texts]
    if missing:
        sys.exit(f"{path}: no label {missing}")
    if emulated != any("EMULATED" in t for t in texts):
        sys.exit(f"{path}: emulated title {not emulated}")
PY

# The counts alone: the head says so first; every row of the floors in their
# order, then the counted rows they do not list; the timed rows are not read.
python3 "$summary" --counts-only --host-mode binfmt --floors "$floors" --failed strings-instructions.sh "$fixtures" \
  "$work/counts" >"$work/counts.out" || fail "counts-only run exited $?"
[ "$(sed -n 1p "$work/counts.out")" = '# Instruction counts' ] || fail "the head of the counts"
[ "$(sed -n 3p "$work/counts.out" | cut -c1-36)" = '**Instruction counts only: no timing' ] || fail "the counts' warning"
grep -q 'on an emulated host as on a native one: exact and repeatable, but not time' "$work/counts.out" ||
  fail "the counts' warning on exactness"
grep -qx -- '- \*\*strings-instructions.sh did not finish: its rows are missing.\*\*' "$work/counts.out" ||
  fail "the failed counter"
expected_counts='| benchmark | instructions ours / peer | ours / peer by count | floor | why not lower               |
| --------- | -----------------------: | -------------------: | ----: | --------------------------- |
| rss       | -                        | -                    | -     | no counter: the heap budget |
| length    | 12.5 / 10 (@3 of 2)      | 1.250                | 9     | one load and the loop       |
| trip      | 71 / 4417                | 0.016                | 56    | two switches and the loop   |
| compare   | 30 / 300                 | 0.100                | 5     | met, so never shown         |
| collect   | 8298470 / 17250000       | 0.481                | -     | near its floor              |
| big       | 1257 / 1000              | 1.257                | -     | no floor recorded           |'
actual=$(grep '^|' "$work/counts.out")
if [ "$actual" != "$expected_counts" ]; then
  diff <(printf '%s\n' "$expected_counts") <(printf '%s\n' "$actual")
  fail "the table of counts"
fi
cmp -s "$work/counts.out" "$work/counts/summary.md" || fail "the counts' summary.md differs from what was printed"
[ -e "$work/counts/summary.svg" ] && fail "the counts drew a chart"

# A file with a row of the wrong shape is refused, naming the line.
mkdir -p "$work/bad"
printf '# program: bench_bad\nkey\tlabel\tonly\t1\t2\n' >"$work/bad/bench_bad.tsv"
out=$(python3 "$summary" "$work/bad" "$work/bad.out" 2>&1) && fail "a malformed file was accepted"
[ "$out" = "bench-summary: bench_bad.tsv:2: 5 columns, not 13" ] || fail "malformed: $out"

# So are an instructions file with a row of the wrong shape or a count that is
# not a number, and a floor that is neither a count nor "-", with the file
# and the line; in the counts alone too.
refused() {
  local dir=$1 expect=$2 out
  shift 2
  for mode in "" --counts-only; do
    out=$(python3 "$summary" $mode "$@" "$dir" "$work/refused.out" 2>&1) && fail "accepted: $expect"
    [ "$out" = "bench-summary: $expect" ] || fail "refused ($mode): $out, not $expect"
  done
}
mkdir -p "$work/bad-shape" "$work/bad-count"
cp "$fixtures/bench_gc.tsv" "$work/bad-shape/"
printf '# counter: x\nrss\tonly\t1\t2\nrss\tonly\t3\n' >"$work/bad-shape/instructions-x.tsv"
refused "$work/bad-shape" "instructions-x.tsv:3: 3 columns, not 4"
printf 'rss\tonly\t1\t2\n\nrss\tonly\tmany\t2\n' >"$work/bad-count/instructions-y.tsv"
refused "$work/bad-count" "instructions-y.tsv:3: could not convert string to float: 'many'"
printf 'rss\tonly\t1\t0\n' >"$work/bad-count/instructions-y.tsv"
refused "$work/bad-count" "instructions-y.tsv:1: instructions 1 / 0, not a count over a positive one"
printf '# floors\nrss\t-\tbudget\nlength\tlots\twhy\n' >"$work/bad-floors.tsv"
refused "$fixtures" "$work/bad-floors.tsv:3: floor 'lots', not a count or -" --floors "$work/bad-floors.tsv"
printf 'rss\t-\n' >"$work/bad-floors.tsv"
refused "$fixtures" "$work/bad-floors.tsv:1: 2 columns, not 3 (key, floor, why)" --floors "$work/bad-floors.tsv"
# The space-time curve (bench_summary_curve/, beside the rows above): the
# table of the rows is the same; at every point of the peer, our best time
# among our points of no more peak RSS (an equal peak counts) over the
# peer's, a ratio equal to the goal meeting it, "none" when no point of ours
# uses that little memory; per workload whether a smaller budget ever costs
# more memory than a larger one (beyond 2%: trees' 32 MiB over 48 MiB is
# within it).
curve_fixtures=${fixtures}_curve
mkdir -p "$work/curve-results"
cp "$fixtures"/*.tsv "$curve_fixtures"/*.tsv "$work/curve-results/"
python3 "$summary" --host-mode binfmt --floors "$floors" "$work/curve-results" "$work/curve" >"$work/curve.out" ||
  fail "curve run exited $?"
[ "$(grep '^|' "$work/curve.out" | head -n 11)" = "$expected" ] || fail "the table beside a curve"
expected_curve='| workload | peer at    | peer peak | peer time | ours at no more memory | ours peak | ours time | ratio | goal   | result  |
| -------- | ---------- | --------: | --------: | ---------------------- | --------: | --------: | ----: | -----: | ------- |
| trees    | divisor 1  | 70000 KiB | 10.000 s  | 48 MiB                 | 40000 KiB | 3.000 s   | 0.300 | ≤ 0.55 | met     |
| trees    | divisor 3  | 45000 KiB | 8.000 s   | 48 MiB                 | 40000 KiB | 3.000 s   | 0.375 | ≤ 0.55 | met     |
| trees    | divisor 10 | 28000 KiB | 12.000 s  | none at ≤ 28000 KiB    |           |           | -     | ≤ 0.55 | not met |
| mixed    | divisor 2  | 45000 KiB | 8.000 s   | 48 MiB                 | 40500 KiB | 4.400 s   | 0.550 | ≤ 0.55 | met     |
| mixed    | divisor 4  | 42000 KiB | 6.000 s   | 48 MiB                 | 40500 KiB | 4.400 s   | 0.733 | ≤ 0.55 | not met |
| mixed    | divisor 6  | 40500 KiB | 5.000 s   | 48 MiB                 | 40500 KiB | 4.400 s   | 0.880 | ≤ 0.55 | not met |
| workload | ours: a smaller budget never costs more memory             | result  |
| -------- | ---------------------------------------------------------- | ------- |
| trees    | peak RSS never falls as the budget grows (by more than 2%) | met     |
| mixed    | 8 MiB: 50000 KiB > 32 MiB: 41000 KiB                       | not met |'
actual=$(sed -n '/^## Space and time/,$p' "$work/curve.out" | grep '^|')
if [ "$actual" != "$expected_curve" ]; then
  diff <(printf '%s\n' "$expected_curve") <(printf '%s\n' "$actual")
  fail "the curve's tables"
fi
grep -qx '4 of 8 goals of the curve met.' "$work/curve.out" || fail "the count of the curve's goals met"
grep -q 'the peer (Peer GC 1.2.3, one marker)' "$work/curve.out" || fail "the curve's peer"
cmp -s "$work/curve.out" "$work/curve/summary.md" || fail "the curve's summary.md differs from what was printed"
[ -e "$work/native/curve.svg" ] && fail "a run without a curve drew one"

# The curve's chart: a group per heap and workload, every point a circle
# labelled with its setting; between any two points of a curve, the one of
# more peak RSS lies right and the one of more CPU time higher, as the
# fixture says; the polyline joins the points in the order of their setting;
# under emulation the title says so.
python3 - "$work/curve/curve.svg" "$curve_fixtures/curve-bench_gc.tsv" <<'PY' || fail "the curve's chart"
import sys
import xml.etree.ElementTree as ET
data = {}
for line in open(sys.argv[2], encoding="utf-8"):
    if not line.startswith("#"):
        f = line.rstrip("\n").split("\t")
        data.setdefault((f[0], f[1]), []).append((float(f[2]), f[3], float(f[4]), float(f[5])))
root = ET.parse(sys.argv[1]).getroot()
ns = "{http://www.w3.org/2000/svg}"
if not any("EMULATED" in "".join(t.itertext()) for t in root.iter(ns + "text")):
    sys.exit("no emulated title")
groups = {(g.get("data-workload"), g.get("data-impl")): g for g in root.iter(ns + "g") if g.get("class") == "curve"}
if sorted(groups) != sorted(data):
    sys.exit(f"curves {sorted(groups)}, not {sorted(data)}")
sign = lambda v: (v > 0) - (v < 0)
for key, g in groups.items():
    circles = {c.get("data-label"): (float(c.get("cx")), float(c.get("cy"))) for c in g.iter(ns + "circle")}
    points = {label: (cpu, rss) for _, label, cpu, rss in data[key]}
    if sorted(circles) != sorted(points):
        sys.exit(f"{key}: points {sorted(circles)}, not {sorted(points)}")
    for a in points:
        for b in points:
            (ax, ay), (bx, by) = circles[a], circles[b]
            if sign(ax - bx) != sign(points[a][1] - points[b][1]) or sign(by - ay) != sign(points[a][0] - points[b][0]):
                sys.exit(f"{key}: {a} at {circles[a]} and {b} at {circles[b]} against the data")
    line = [tuple(map(float, p.split(","))) for p in g.find(ns + "polyline").get("points").split()]
    if line != [circles[label] for _, label, _, _ in sorted(data[key])]:
        sys.exit(f"{key}: the line does not join the points in the order of their setting")
    labels = {"".join(t.itertext()) for t in g.iter(ns + "text")}
    if labels != set(points):
        sys.exit(f"{key}: labels {sorted(labels)}")
PY

# A curve file with a row of the wrong shape, a figure that is not a number,
# a heap that is neither ours nor the peer or a point of no time or memory
# is refused, naming the file and the line.
curve_refused() {
  local row=$1 expect=$2 out
  rm -rf "$work/bad-curve" && mkdir -p "$work/bad-curve"
  printf '# program: bench_gc\ntrees\tours\t4\t4 MiB\t1.5\t3000\t3\t0\t0\n%s\n' "$row" >"$work/bad-curve/curve-bench_gc.tsv"
  out=$(python3 "$summary" "$work/bad-curve" "$work/bad-curve.out" 2>&1) && fail "accepted: $expect"
  [ "$out" = "bench-summary: $expect" ] || fail "refused: $out, not $expect"
}
curve_refused $'trees\tours\t8\t8 MiB\t1.5\t3000\t3\t0' "curve-bench_gc.tsv:3: 8 columns, not 9"
curve_refused $'trees\tours\t8\t8 MiB\tslow\t3000\t3\t0\t0' "curve-bench_gc.tsv:3: could not convert string to float: 'slow'"
curve_refused $'trees\ttheirs\t8\t8 MiB\t1.5\t3000\t3\t0\t0' "curve-bench_gc.tsv:3: impl 'theirs', not ours or peer"
curve_refused $'trees\tpeer\t2\tdivisor 2\t1.5\t0\t3\t0\t0' \
  "curve-bench_gc.tsv:3: CPU time 1.5 s and peak 0 KiB, not both positive"
echo "ok"
