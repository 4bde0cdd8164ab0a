#!/usr/bin/env bash
# The debugger's commands, checked in gdb's batch mode against a program
# that prints what it knows about itself (stopped.c).
#   gdb_test.sh commands PROGRAM HOST_MODE_SCRIPT GDB
#       gdb stops the program at gdb_stops_here, with the commands that
#       the program itself carries (auto-loaded from its section); the
#       output of each command must be what the program printed
#   gdb_test.sh section PROGRAM SCRIPT OBJCOPY GDB
#       the program's .debug_gdb_scripts section carries SCRIPT unchanged;
#       gdb loads it where the auto-load safe path allows, and not elsewhere
# Where i386 programs run natively, gdb starts the program itself; under
# emulation gdb cannot trace the emulated process, so qemu-i386 runs it with
# its gdb stub on a socket, and gdb connects to that.
set -uo pipefail

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

work=$(mktemp -d)
qemu_pid=""
cleanup() {
  if [ -n "$qemu_pid" ]; then kill "$qemu_pid" 2>/dev/null; wait "$qemu_pid" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT

# section NAME FILE: the lines after "== NAME" up to the next "== " line.
section() {
  awk -v name="== $1" '$0 == name { on = 1; next } /^== / { on = 0 } on' "$2"
}

# same WHAT EXPECTED ACTUAL: the two texts are equal.
same() {
  if [ "$2" != "$3" ]; then
    diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") >&2
    fail "$1: gdb (>) does not show what the program knows (<)"
  fi
}

case "${1:-}" in
commands)
  program=$2 host_mode=$3 gdb=$4
  mode=$(bash "$host_mode")
  safe="add-auto-load-safe-path $program"
  cat > "$work/stop.gdb" <<EOF
set pagination off
set confirm off
break gdb_stops_here
EOF
  case "$mode" in
  native)
    echo "run > $work/program.out 2>&1" >> "$work/stop.gdb"
    ;;
  binfmt | emulator)
    qemu=$(command -v qemu-i386) || fail "no qemu-i386 to run the program under"
    sock="$work/gdbstub"
    "$qemu" -g "$sock" "$program" > "$work/program.out" 2>&1 &
    qemu_pid=$!
    # The stub's socket is there before the program's first instruction
    # runs; the emulator may be slow to start, never slow to fail.
    for ((i = 0; i < 3000; i++)); do
      [ -S "$sock" ] && break
      kill -0 "$qemu_pid" 2>/dev/null || fail "qemu-i386 -g ended before its gdb stub listened"
      sleep 0.1
    done
    [ -S "$sock" ] || fail "no gdb stub at $sock after 300 s"
    printf '%s\n' "set sysroot /" "target remote $sock" "continue" >> "$work/stop.gdb"
    ;;
  *) fail "i386 programs do not run here ($mode)" ;;
  esac
  cat >> "$work/stop.gdb" <<'EOF'
echo == history\n
krt history
echo == handlers\n
krt handlers
echo == coroutines\n
krt coroutines
echo == heap\n
krt heap
echo == object\n
krt object Lists_head
echo == print\n
print Lists_head
echo == end\n
continue
EOF
  "$gdb" -nx -batch -iex "$safe" -x "$work/stop.gdb" "$program" > "$work/gdb.out" 2>&1
  if [ -n "$qemu_pid" ]; then
    wait "$qemu_pid" || fail "the program under qemu-i386 ended with status $?"
    qemu_pid=""
  fi
  echo "---- gdb:"
  cat "$work/gdb.out"
  echo "---- the program:"
  cat "$work/program.out"
  grep -q '^== end$' "$work/program.out" || fail "the program did not report"
  grep -q "^Breakpoint 1, .*gdb_stops_here" "$work/gdb.out" || fail "gdb did not stop at gdb_stops_here"
  if grep -Eq 'Python Exception|Traceback|Error|Undefined command' "$work/gdb.out"; then
    fail "gdb reported an error"
  fi
  p=$work/program.out g=$work/gdb.out
  for s in history handlers object print; do
    same "krt $s" "$(section $s "$p")" "$(section $s "$g")"
  done
  # The program cannot name the library's coroutine bodies ("?"): any name
  # will do there, but not none.
  expected=$(section coroutines "$p")
  actual=$(section coroutines "$g")
  actual=$(paste -d '\n' <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") |
    awk 'NR % 2 { e = $0; next }
         { a = $0; p = substr(e, 1, length(e) - 1)
           if (e ~ / \?$/ && index(a, p) == 1 && a != p "-" && a != p) a = e
           print a }')
  same "krt coroutines" "$expected" "$actual"
  heap=$(section heap "$g")
  same "krt heap: counters" "$(section counters "$p")" "$(printf '%s\n' "$heap" | sed '/^blocks:/,$d')"
  # Its own types and the totals, which must be the library's counters.
  while IFS= read -r line; do
    printf '%s\n' "$heap" | grep -Fxq -- "$line" || {
      printf '%s\n' "$heap" >&2
      fail "krt heap does not show the line '$line'"
    }
  done < <(section types "$p")
  echo "PASS"
  ;;
section)
  program=$2 script=$3 objcopy=$4 gdb=$5
  "$objcopy" --dump-section .debug_gdb_scripts="$work/section" "$program" ||
    fail "no .debug_gdb_scripts section in $program"
  # gdb's inline Python entry: the byte 4, the name line, the script, NUL.
  { printf '\004krt-gdb.py\n'; cat "$script"; printf '\000'; } > "$work/expected"
  cmp "$work/expected" "$work/section" || fail "the section does not carry $script unchanged"
  out=$("$gdb" -nx -batch -iex "add-auto-load-safe-path $program" \
    -ex "info auto-load python-scripts" -ex "help krt" "$program" 2>&1)
  printf '%s\n' "$out"
  printf '%s\n' "$out" | grep -Eq '^Yes +krt-gdb.py' || fail "gdb did not load the section's script"
  printf '%s\n' "$out" | grep -q '^krt history -- ' || fail "no krt history after the auto-load"
  out=$("$gdb" -nx -batch -ex "help krt" "$program" 2>&1)
  printf '%s\n' "$out"
  printf '%s\n' "$out" | grep -q 'auto-loading has been declined' ||
    fail "gdb ran the section's script outside its safe path"
  echo "PASS"
  ;;
*)
  fail "usage: $0 commands|section ..."
  ;;
esac
