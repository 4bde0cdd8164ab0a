#!/usr/bin/env bash
# scripts/windemo.sh SCREENSHOT.png [BUILD]
#
# The Windows samples at work: runs mousetest.exe under Wine on an Xvfb
# display of its own (the i686 deliverable where this host runs i386 code
# natively, else its x86_64 twin under 64-bit Wine), holds the left button
# down in its window, saves a screenshot of the window (its client area,
# scaled up four times) to SCREENSHOT.png, prints the colours of the three
# bands, releases the button and closes the window; then runs the DLL host,
# which loads plusdemo.dll and minusdemo.dll and prints its checks.
# BUILD is the main build folder (default: build); what is missing there is
# configured and built first.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 SCREENSHOT.png [BUILD]" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
shot=$(realpath -m "$1")
build=$(realpath -m "${2:-$root/build}")
tools=$build/tests/samples

if [ ! -f "$build/build.ninja" ]; then
    (cd "$root" && cmake --preset default -B "$build" -DKRT_BUILD_WINDOWS_SAMPLES=ON >/dev/null)
fi
cmake --build "$build" --target windows_i686 windows_x86_64 xwdpixel i386probe >/dev/null

. "$root/tests/samples/wine_common.sh"
if i386_native "$tools/i386probe" && [ -x /usr/lib/wine/wine ]; then
    arch=i686
else
    arch=x86_64
fi
wine_setup "$arch" "$build"
echo "mousetest.exe ($arch) under $WINE: $I386_REASON"
wine_prefix 180

mousetest_start
xdotool mousemove "${BAND_X[1]}" "$BAND_Y" mousedown 1
sleep 1
dump=$(mktemp --suffix=.xwd)
xwd -root -silent >"$dump"
colours=$("$tools/xwdpixel" "$dump" "${BAND_X[0]}" "$BAND_Y" "${BAND_X[1]}" "$BAND_Y" \
          "${BAND_X[2]}" "$BAND_Y" | tr '\n' ' ')
echo "left button down: band colours (left, middle, right) $colours"
mkdir -p "$(dirname "$shot")"
/usr/bin/convert "$dump" -crop "${WIDTH}x${HEIGHT}+${LEFT}+${TOP}" +repage -scale 400% "$shot"
rm -f "$dump"
echo "screenshot: $shot"
xdotool mouseup 1
mousetest_close
echo "mousetest.exe closed with Alt+F4, exit code $PROGRAM_STATUS"
mousetest_cleanup

echo
echo "dllhost.exe ($arch):"
timeout -k 5 120 "$WINE" dllhost.exe </dev/null | tr -d '\r'
