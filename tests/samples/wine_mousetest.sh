#!/usr/bin/env bash
# wine_mousetest.sh ARCH BUILD TOOLS SHOTS: runs mousetest.exe built for
# ARCH under Wine on an Xvfb display of its own, presses and releases mouse
# buttons with xdotool, takes a screenshot after each step and reads the
# colour at the middle of each band. TOOLS holds xwdpixel and i386probe;
# SHOTS receives the screenshots. Exit status 0 when every step showed what
# it must, 77 when this host cannot run the ARCH files (the reason printed).
set -euo pipefail
arch=$1 build=$2 tools=$3 shots=$4
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine_common.sh"
wine_setup "$arch" "$build"

if [ "$arch" = i686 ]; then
    if ! i386_native "$tools/i386probe"; then
        echo "SKIPPED the i686 mousetest.exe under 32-bit Wine: $I386_REASON."
        echo "The x86_64 twin ran instead (samples.wine64.mousetest)."
        exit 77
    fi
    [ -x "$WINE" ] || { echo "SKIPPED: $WINE missing (install wine32:i386)"; exit 77; }
    echo "running the i686 deliverable under 32-bit Wine: $I386_REASON"
else
    echo "running the x86_64 twin under 64-bit Wine ($WINE)"
fi
wine_prefix 180
mkdir -p "$shots"
rm -f "$shots"/*.xwd

program_pid=
cleanup() {
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
    wine_server_stop
    xvfb_stop
}
trap cleanup EXIT
xvfb_start
echo "display $DISPLAY"

cd "$WINDOWS_DIR"
timeout -k 5 120 "$WINE" mousetest.exe &
program_pid=$!
client=$(timeout -k 5 60 "$WINE" clientrect.exe "Mouse Button Test Class" | tr -d '\r' | grep '^client') ||
    { echo "FAIL: no mousetest window appeared"; exit 1; }
read -r _ left top width height <<<"$client"
echo "client area at ($left, $top), $width x $height"
# The middles of the three bands, as the program divides the client width.
edges=($left $((left + width / 3)) $((left + 2 * width / 3)) $((left + width)))
middle_y=$((top + height / 2))
points=()
for i in 0 1 2; do
    points+=($(((edges[i] + edges[i + 1]) / 2)) $middle_y)
done
inside_x=${points[2]}
outside_x=$((left + width + 100)) outside_y=$((top + height + 100))

failures=0 step=0
# expect NAME BANDS: waits (at most 5 s) until the screen shows BANDS ("B"
# black, "W" white, band 1 first); saves the last screenshot as NAME.
expect() {
    local name=$1 want=$2 seen= shot
    step=$((step + 1))
    shot=$shots/$(printf '%02d' $step)-$name.xwd
    for _ in $(seq 50); do
        xwd -root -silent >"$shot"
        seen=$("$tools/xwdpixel" "$shot" "${points[@]}" |
               sed -e 's/^000000$/B/' -e 's/^FFFFFF$/W/' | tr -d '\n')
        [ "$seen" = "$want" ] && break
        sleep 0.1
    done
    if [ "$seen" = "$want" ]; then
        echo "ok   $name: bands $seen"
    else
        echo "FAIL $name: bands $seen, expected $want"
        failures=$((failures + 1))
    fi
}

expect first-paint WWW
xdotool mousemove $inside_x $middle_y mousedown 1
expect left-down BWW
xdotool mousemove $outside_x $outside_y
expect left-held-outside BWW
xdotool mouseup 1
expect left-released-outside WWW
xdotool mousemove $inside_x $middle_y mousedown 1 mousedown 3
expect left-and-right-down BWB
xdotool mouseup 1
expect left-released-right-held WWB
xdotool mouseup 3
expect right-released WWW
xdotool mousedown 2
expect middle-down WBW
xdotool mouseup 2
expect middle-released WWW

# Close through the system keys (Alt+F4): WM_CLOSE, WM_DESTROY, the quit message.
window=$(xdotool search --name "^Mouse Button Test$" | head -n 1)
timeout 10 xdotool windowfocus --sync "$window" key alt+F4 || true
status=0
wait "$program_pid" || status=$?
program_pid=
if [ "$status" = 0 ]; then
    echo "ok   closed with Alt+F4: exit code 0"
else
    echo "FAIL closed with Alt+F4: exit code $status"
    failures=$((failures + 1))
fi
echo "$((step + 1 - failures)) passed, $failures failed"
exit $((failures > 0))
