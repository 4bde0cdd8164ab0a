#!/usr/bin/env bash
# Prints the sanitizers the sanitizer suite is built with on this host:
# address,undefined where an i386 program built with AddressSanitizer runs
# here and reports a read past a heap block, else undefined alone, with the
# reason on standard error.
#   scripts/sanitizer-probe.sh HOST_MODE   (what scripts/host-mode.sh says)
set -uo pipefail
mode=${1:?usage: $0 HOST_MODE}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run=()
[ "$mode" = emulator ] && run=("$(command -v qemu-i386)")
cat > "$work/probe.c" <<'C'
#include <stdlib.h>
int main(int argc, char **argv) {
  (void)argv;
  volatile char *p = malloc(6);
  return p[5 + argc];
}
C
if ! gcc -m32 -g -fsanitize=address "$work/probe.c" -o "$work/probe" 2>"$work/build.txt"; then
  reason="an AddressSanitizer program does not build: $(head -1 "$work/build.txt")"
else
  ASAN_OPTIONS=detect_leaks=0 "${run[@]}" "$work/probe" >"$work/out.txt" 2>&1
  status=$?
  if [ $status -ne 0 ] && grep -q 'heap-buffer-overflow' "$work/out.txt"; then
    echo address,undefined
    exit 0
  fi
  reason="an AddressSanitizer program ended with status $status without its report: $(grep -m1 . "$work/out.txt")"
fi
echo "== AddressSanitizer cannot run here ($reason); the sanitizer suite runs UndefinedBehaviorSanitizer alone" >&2
echo undefined
