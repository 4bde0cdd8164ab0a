#!/usr/bin/env bash
# Runs the x11macros demo on a virtual X server of its own and saves a
# screenshot of its window.
#   scripts/x11demo.sh BUILD_DIR SCREENSHOT.png
# Starts Xvfb on a display number it picks itself, runs BUILD_DIR's
# samples/x11demo/x11demo (its report goes to standard output), waits (at
# most 60 seconds) for the window, takes the screenshot, then stops the demo
# and the server. Needs xvfb, x11-utils (xwininfo) and imagemagick (import).
set -euo pipefail

build=${1:?usage: $0 BUILD_DIR SCREENSHOT.png}
shot=${2:?usage: $0 BUILD_DIR SCREENSHOT.png}
demo="$build/samples/x11demo/x11demo"
[ -x "$demo" ] || { echo "no $demo: build it first" >&2; exit 1; }

work=$(mktemp -d)
server=""
client=""
cleanup() {
  [ -n "$client" ] && kill "$client" 2>/dev/null || true
  [ -n "$server" ] && kill "$server" 2>/dev/null || true
  [ -n "$client" ] && wait "$client" 2>/dev/null || true
  [ -n "$server" ] && wait "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The server writes its display number to the pipe once it accepts clients.
mkfifo "$work/display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 480x240x24 3>"$work/display" 2>"$work/xvfb.log" &
server=$!
read -r -t 60 number <"$work/display" || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$number"

# KRT_RUN_I386: what starts an i386 program where the kernel cannot (the
# emulator), or nothing.
${KRT_RUN_I386:-} "$demo" 30 &
client=$!
for _ in $(seq 600); do
  if xwininfo -root -tree 2>/dev/null | grep -q '"x11macros demo"'; then break; fi
  kill -0 "$client" 2>/dev/null || { echo "the demo ended early" >&2; exit 1; }
  sleep 0.1
done
xwininfo -root -tree | grep -q '"x11macros demo"' || { echo "no demo window" >&2; exit 1; }
sleep 1  # let the window draw
window=$(xwininfo -root -tree | awk '/"x11macros demo"/ {print $1; exit}')
import -window "$window" "$shot"
echo "screenshot: $shot"
