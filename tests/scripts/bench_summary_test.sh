#!/usr/bin/env bash
# Runs scripts/bench-summary on the result files of bench_summary/ (written
# as the benchmark programs and the instruction counters write theirs, with
# made-up figures: no timing or counting is involved) and the made-up floors
# of bench_summary_floors.tsv, and checks the table it prints and writes, its
# met / not met column, the instruction counts and the floors of the rows
# not met, the head under emulation, the table of counts alone, and that the
# chart is well-formed SVG naming every row.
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
echo "ok"
