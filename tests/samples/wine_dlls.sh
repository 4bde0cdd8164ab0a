#!/usr/bin/env bash
# wine_dlls.sh ARCH BUILD TOOLS: runs dllhost.exe (loads both sample DLLs
# and checks their exports) and linkcheck.exe (linked against their import
# libraries) built for ARCH under Wine. Exit status 0 when both passed, 77
# when this host cannot run the ARCH files (the reason printed).
set -euo pipefail
arch=$1 build=$2 tools=$3
here=$(cd "$(dirname "$0")" && pwd)
. "$here/wine_common.sh"
wine_setup "$arch" "$build"

wine_choose "$arch" "$tools" "sample DLLs and their host"
wine_prefix
trap wine_server_stop EXIT

cd "$WINDOWS_DIR"
failures=0
for program in dllhost.exe linkcheck.exe; do
    echo "== $program"
    status=0
    timeout -k 5 600 "$WINE" "$program" </dev/null | tr -d '\r' || status=$?
    [ "$status" = 0 ] || { echo "$program: exit status $status"; failures=$((failures + 1)); }
done
exit $((failures > 0))
