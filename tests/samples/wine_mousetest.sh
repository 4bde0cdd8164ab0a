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

wine_choose "$arch" "$tools" "mousetest.exe"
wine_prefix
mkdir -p "$shots"
rm -f "$shots"/*.xwd

mousetest_start
echo "display $DISPLAY, client area at ($LEFT, $TOP), $WIDTH x $HEIGHT"
points=()
for x in "${BAND_X[@]}"; do
    points+=("$x" "$BAND_Y")
done
inside_x=${BAND_X[1]}
outside_x=$((LEFT + WIDTH + 100)) outside_y=$((TOP + HEIGHT + 100))

failures=0 step=0
# expect NAME BANDS: waits (at most 30 s) until the screen shows BANDS ("B"
# black, "W" white, band 1 first); saves the last screenshot as NAME.
expect() {
    local name=$1 want=$2 seen= shot
    step=$((step + 1))
    shot=$shots/$(printf '%02d' $step)-$name.xwd
    for _ in $(seq 300); do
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
xdotool mousemove $inside_x $BAND_Y mousedown 1
expect left-down BWW
xdotool mousemove $outside_x $outside_y
expect left-held-outside BWW
xdotool mouseup 1
expect left-released-outside WWW
xdotool mousemove $inside_x $BAND_Y mousedown 1 mousedown 3
expect left-and-right-down BWB
xdotool mouseup 1
expect left-released-right-held WWB
xdotool mouseup 3
expect right-released WWW
xdotool mousedown 2
expect middle-down WBW
xdotool mouseup 2
expect middle-released WWW

mousetest_close
if [ "$PROGRAM_STATUS" = 0 ]; then
    echo "ok   closed with Alt+F4: exit code 0"
else
    echo "FAIL closed with Alt+F4: exit code $PROGRAM_STATUS"
    failures=$((failures + 1))
fi
echo "$((step + 1 - failures)) passed, $failures failed"
exit $((failures > 0))
