#!/bin/sh
# Counts the instructions an i386 program executes, whole and per function,
# under the user-mode emulator (deterministic for a given program and input,
# whatever the machine is doing; slow: about a million instructions a second).
#   scripts/count-instructions.sh [-n TOP] PROGRAM [ARGS...]
set -eu
top=25
if [ "${1:-}" = "-n" ]; then top=$2; shift 2; fi
here=$(cd "$(dirname "$0")" && pwd)
counter=${TMPDIR:-/tmp}/krt-count-instructions
if [ ! -x "$counter" ] || [ "$here/count-instructions.c" -nt "$counter" ]; then
  # (built aside and moved in place: the counters start several of these at once)
  cc -O2 -o "$counter.$$" "$here/count-instructions.c" && mv -f "$counter.$$" "$counter"
fi
command -v qemu-i386 >/dev/null || { echo "count-instructions: qemu-i386 is needed (scripts/install-deps.sh installs it)" >&2; exit 1; }
# The program's own output goes to standard error, so it does not mix with the trace.
qemu-i386 -d nochain,in_asm,exec -D /dev/fd/3 "$@" 3>&1 1>&2 | "$counter" "$top"
