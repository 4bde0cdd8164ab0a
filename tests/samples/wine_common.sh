# Sourced by the Wine tests of the Windows samples and by scripts/windemo.sh.
#
# wine_setup ARCH BUILD sets, for the Windows files built for ARCH (i686 or
# x86_64) in the main build folder BUILD:
#   WINDOWS_DIR  the folder of the built .exe and .dll files
#   WINE         the Wine loader that runs them
#   WINEPREFIX   a prefix of their own, under BUILD
# The 64-bit files run under a Wine tree that holds only the 64-bit loader:
# given the Debian layout with wine32 installed, 64-bit Wine starts its
# 32-bit helper processes through the 32-bit loader beside it, which on a
# host without native i386 runs emulated and takes many minutes. Without it
# those helpers fail at once and 64-bit programs run as usual.

wine_setup() {
    local arch=$1 build
    build=$(cd "$2" && pwd)
    WINDOWS_DIR=$build/windows-$arch
    case $arch in
    x86_64)
        local tree=$build/wine64-only
        # A copy, refreshed when Wine is updated: the loader finds its
        # libraries and its 32-bit twin relative to its own path.
        if ! cmp -s /usr/lib/wine/wine64 "$tree/lib/wine/wine64"; then
            mkdir -p "$tree/lib/wine" "$tree/share"
            cp /usr/lib/wine/wine64 "$tree/lib/wine/wine64"
            ln -sfn /usr/lib/x86_64-linux-gnu "$tree/lib/x86_64-linux-gnu"
            ln -sfn /usr/share/wine "$tree/share/wine"
        fi
        WINE=$tree/lib/wine/wine64
        ;;
    i686)
        WINE=/usr/lib/wine/wine
        export WINEARCH=win32
        ;;
    *)
        echo "wine_setup: unknown architecture $arch" >&2
        return 2
        ;;
    esac
    export WINEPREFIX=$build/wine-prefix-$arch
    export WINEDEBUG=${WINEDEBUG:--all}
    # No Mono or Gecko installer: nothing here needs them.
    export WINEDLLOVERRIDES="mscoree,mshtml="
}

# i386_native PROBE: true when the host runs 32-bit x86 code natively (the
# probe, tools/i386probe.c, exits 42 there). Sets I386_REASON either way.
i386_native() {
    local probe=$1 status=0
    # The redirection covers the wait, so the shell's own report of the
    # probe's SIGSEGV goes nowhere too.
    { "$probe"; } 2>/dev/null || status=$?
    case $status in
    42) I386_REASON="the hardware probe ran 32-bit code natively"; return 0 ;;
    139) I386_REASON="the kernel refuses 32-bit code (the far return into selector 0x23 died of SIGSEGV); 32-bit programs run only emulated here, far too slowly for 32-bit Wine" ;;
    *) I386_REASON="the hardware probe ended with status $status, not 42" ;;
    esac
    return 1
}

# wine_choose ARCH TOOLS WHAT: says which Wine runs WHAT (the ARCH files),
# or, for i686 on a host without native i386 (TOOLS/i386probe decides) or
# without 32-bit Wine, says why not and exits with status 77 (skipped).
wine_choose() {
    local arch=$1 tools=$2 what=$3
    if [ "$arch" = x86_64 ]; then
        echo "running the x86_64 $what under 64-bit Wine ($WINE)"
        return 0
    fi
    if ! i386_native "$tools/i386probe"; then
        echo "SKIPPED the i686 $what under 32-bit Wine: $I386_REASON."
        echo "The x86_64 twins run under 64-bit Wine instead (samples.wine64.*); the i686"
        echo "files' layout and the link against the DLLs are checked by test_samples."
        exit 77
    fi
    if [ ! -x "$WINE" ]; then
        echo "SKIPPED the i686 $what: $WINE is missing (package wine32:i386)."
        exit 77
    fi
    echo "running the i686 $what under 32-bit Wine: $I386_REASON"
}

# The waits below are bounds for what never comes, far beyond what a busy
# machine takes: an X server starts in well under a second, the window
# appears in one or two, a prefix is made in some 12 s.

# mousetest_start: starts an X server of its own and mousetest.exe on it,
# arranges for both to be ended when the script exits, and sets
# PROGRAM_PID, the client area LEFT TOP WIDTH HEIGHT on the screen, and
# BAND_X (the middles of the three bands as the program divides the width)
# and BAND_Y (the middle of their height).
mousetest_start() {
    PROGRAM_PID=
    trap mousetest_cleanup EXIT
    xvfb_start
    cd "$WINDOWS_DIR"
    timeout -k 5 600 "$WINE" mousetest.exe &
    PROGRAM_PID=$!
    local client edges
    client=$(timeout -k 5 180 "$WINE" clientrect.exe "Mouse Button Test Class" |
             tr -d '\r' | grep '^client') || { echo "no mousetest window appeared"; return 1; }
    read -r _ LEFT TOP WIDTH HEIGHT <<<"$client"
    edges=($LEFT $((LEFT + WIDTH / 3)) $((LEFT + 2 * WIDTH / 3)) $((LEFT + WIDTH)))
    BAND_X=()
    for i in 0 1 2; do
        BAND_X+=($(((edges[i] + edges[i + 1]) / 2)))
    done
    BAND_Y=$((TOP + HEIGHT / 2))
}

# mousetest_close: closes the window with the system keys (Alt+F4: WM_CLOSE,
# WM_DESTROY, the quit message) and sets PROGRAM_STATUS to the exit status.
mousetest_close() {
    local window
    window=$(xdotool search --name "^Mouse Button Test$" | head -n 1)
    timeout 60 xdotool windowfocus --sync "$window" key alt+F4 || true
    PROGRAM_STATUS=0
    wait "$PROGRAM_PID" || PROGRAM_STATUS=$?
    PROGRAM_PID=
}

mousetest_cleanup() {
    [ -n "${PROGRAM_PID:-}" ] && kill "$PROGRAM_PID" 2>/dev/null
    wine_server_stop
    xvfb_stop
}

# wine_server_stop: ends the Wine processes of WINEPREFIX (bounded).
wine_server_stop() {
    timeout -k 2 20 /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
}

# wine_prefix [SECONDS]: creates WINEPREFIX unless a complete one is there,
# within SECONDS (default 600); returns non-zero when that failed.
wine_prefix() {
    local limit=${1:-600}
    [ -f "$WINEPREFIX/.krt-complete" ] && return 0
    wine_server_stop
    rm -rf "$WINEPREFIX"
    local start=$SECONDS attempt
    # wineboot has been seen to give up at once on a busy machine ("failed
    # to open rundll32.exe"); a second attempt on a fresh prefix makes it.
    for attempt in 1 2; do
        timeout -k 5 "$limit" "$WINE" wineboot -i >"$WINEPREFIX.log" 2>&1 && break
        wine_server_stop
        if [ "$attempt" = 2 ]; then
            echo "wine prefix $WINEPREFIX: not made in two attempts of at most $limit s (log: $WINEPREFIX.log)" >&2
            return 1
        fi
        rm -rf "$WINEPREFIX"
    done
    # wineboot returns while its services still settle; let them end.
    timeout -k 2 30 /usr/lib/wine/wineserver -w >/dev/null 2>&1 || wine_server_stop
    touch "$WINEPREFIX/.krt-complete"
    echo "wine prefix $WINEPREFIX made in $((SECONDS - start)) s"
}

# xvfb_start: starts an X server on a free display for this process (waiting
# up to 60 s) and exports DISPLAY; xvfb_stop ends it.
xvfb_start() {
    local number_file
    number_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 320x240x24 -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 600); do
        [ -s "$number_file" ] && break
        sleep 0.1
    done
    if [ ! -s "$number_file" ]; then
        echo "Xvfb did not start" >&2
        rm -f "$number_file"
        return 1
    fi
    export DISPLAY=:$(head -n 1 "$number_file")
    rm -f "$number_file"
}

xvfb_stop() {
    if [ -n "${XVFB_PID:-}" ]; then
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
        XVFB_PID=
    fi
}
