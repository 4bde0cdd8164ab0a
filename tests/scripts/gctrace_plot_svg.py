"""What a person sees in a picture of scripts/gctrace-plot, read from the
SVG's coordinates: the two panels' frames and x ticks line up, collection
numbers are whole, every bar lies inside its frame, each run is a series of
its own, and the causes and compacting cycles have their marks.
  gctrace_plot_svg.py SVG RUNS WHOLE_TICKS
Prints one line per fault and ends with status 1 when there is one."""
import re
import sys

svg = open(sys.argv[1]).read()
runs = int(sys.argv[2])
whole_ticks = sys.argv[3] == "1"
faults = []

NUM = r"(-?[\d.]+)"
frames = [tuple(float(v) for v in m.groups()) for m in re.finditer(
    rf"stroke='black'  d='M{NUM},{NUM} L\1,{NUM} L{NUM},\3 L\4,\2 L\1,\2 Z", svg)]
frames = sorted({(x0, y0, y1, x1) for x0, y0, y1, x1 in frames}, key=lambda f: f[1])
if len(frames) != 2:
    print(f"gctrace_plot: {len(frames)} frames, not two panels")
    sys.exit(1)
(top, bottom) = frames
if abs(top[0] - bottom[0]) > 0.5 or abs(top[3] - bottom[3]) > 0.5:
    faults.append(f"the panels' frames do not line up: x {top[0]}..{top[3]} above, {bottom[0]}..{bottom[3]} below")

# x tick labels: centred texts just below a frame's bottom edge.
ticks = {0: {}, 1: {}}
for m in re.finditer(rf'translate\({NUM},{NUM}\)"[^>]*text-anchor="middle">\s*<text><tspan[^>]*>\s*([^<]*)</tspan>', svg):
    x, y, label = float(m.group(1)), float(m.group(2)), m.group(3).strip()
    for i, f in enumerate(frames):
        if f[2] < y < f[2] + 30:
            ticks[i][label] = x
if not ticks[0] or ticks[0].keys() != ticks[1].keys():
    faults.append(f"the panels have different x ticks: {sorted(ticks[0])} above, {sorted(ticks[1])} below")
for label, x in ticks[0].items():
    if label in ticks[1] and abs(ticks[1][label] - x) > 0.5:
        faults.append(f"x tick {label} sits at {x:.1f} above and at {ticks[1][label]:.1f} below")
    if whole_ticks and not re.fullmatch(r"-?\d+", label):
        faults.append(f"collection tick {label} is not a whole number")

# Bars: filled polygons standing on the lower frame's bottom edge.
for m in re.finditer(r"<polygon [^>]*points = '([^']*)'", svg):
    points = [tuple(float(v) for v in p.split(",")) for p in m.group(1).split()]
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    if abs(max(ys) - bottom[2]) > 0.5 or min(xs) > bottom[3] + 5:
        continue  # a key's sample, not a bar
    if min(xs) < bottom[0] + 0.5 or max(xs) > bottom[3] - 0.5:
        faults.append(f"a bar at x {min(xs):.1f}..{max(xs):.1f} reaches the frame {bottom[0]}..{bottom[3]}")

# Series: one "in use after" line per run, never running back in x (a line
# that joined one run's end to the next run's start would).
series = re.findall(r"<title>([^<]*in use after)</title>(.*?)</g>\s*</g>", svg, re.S)
want = ["in use after"] if runs == 1 else [f"run {r}: in use after" for r in range(1, runs + 1)]
if [title for title, _ in series] != want:
    faults.append(f"series {[title for title, _ in series]}, not {want}")
for title, body in series:
    for d in re.findall(r"d='([^']*)'", body):
        for piece in d.split("M")[1:]:
            xs = [float(p.split(",")[0]) for p in piece.replace("L", " ").split()]
            if xs and min(xs) < top[3] and any(b < a - 0.5 for a, b in zip(xs, xs[1:])):
                faults.append(f"{title}: the line runs back in x (one run joined to the next)")

for title in ["cause alloc", "cause limit", "cause local", "cause explicit", "compacting cycle"]:
    if f"<title>{title}</title>" not in svg:
        faults.append(f"no key entry {title}")
dashed = re.findall(rf"stroke-dasharray='2.5,4.0'\s+d='M{NUM},{NUM} L\1,{NUM}", svg)
for i, f in enumerate(frames):
    if not any(f[0] < float(x) < f[3] and f[1] - 1 <= min(float(a), float(b)) and max(float(a), float(b)) <= f[2] + 1
               for x, a, b in dashed):
        faults.append(f"panel {i + 1} marks no compacting cycle")

for fault in faults:
    print("gctrace_plot: " + fault)
sys.exit(1 if faults else 0)
