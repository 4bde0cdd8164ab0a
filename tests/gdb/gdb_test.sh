#!/usr/bin/env bash
# The debugger's commands, checked in gdb's batch mode against a program
# that prints what it knows about itself (stopped.c).
#   gdb_test.sh live PROGRAM HOST_MODE_SCRIPT GDB
#       gdb stops the program at gdb_stops_here, with the commands that the
#       program itself carries (auto-loaded from its section); the output
#       of each command must be what the program printed, and each command
#       given an address that cannot be read answers in one line
#   gdb_test.sh core PROGRAM HOST_MODE_SCRIPT GDB
#       the same on the core file of the program ended by SIGABRT at that
#       point; where only the kernel writes core files (natively), the test
#       is skipped (status 77) unless one appears in the working folder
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

# What gdb is asked once it holds the program, each answer under a "== "
# line named as the program names what it printed.
COMMANDS='echo == history\n
krt history
echo == main history\n
krt history main_co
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
echo == end\n'

# Addresses that cannot be read: each command answers in one line. (Given
# with -ex, which goes on after a command fails; a command file would stop.)
BAD_COMMANDS=("krt history 0x1234" "krt handlers 0x1234" "krt object 0x1234")
bad_args=()
for c in "${BAD_COMMANDS[@]}"; do bad_args+=(-ex "echo == $c\n" -ex "$c"); done
bad_args+=(-ex "echo == end of the bad addresses\n")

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

# compare PROGRAM_OUTPUT GDB_OUTPUT
compare() {
  local p=$1 g=$2
  echo "---- gdb:"
  cat "$g"
  echo "---- the program:"
  cat "$p"
  grep -q '^== end$' "$p" || fail "the program did not report"
  if grep -Eq 'Python Exception|Traceback|Error|Undefined command' "$g"; then
    fail "gdb reported an error"
  fi
  for s in history "main history" handlers object print; do
    same "krt $s" "$(section "$s" "$p")" "$(section "$s" "$g")"
  done
  for c in "${BAD_COMMANDS[@]}"; do
    line=$(section "$c" "$g")
    { [ "$(grep -c . <<< "$line")" = 1 ] && grep -q '^krt: ' <<< "$line"; } ||
      fail "$c: not one line saying what is wrong"
  done
  # The program cannot name the library's coroutine bodies ("?"): any name
  # will do there, but not none.
  local expected actual heap line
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
  # Its own types, and the totals, which must be the library's counters.
  while IFS= read -r line; do
    grep -Fxq -- "$line" <<< "$heap" || fail "krt heap does not show the line '$line'"
  done < <(section types "$p")
  echo "PASS"
}

# start_stub PROGRAM [ARGS]: runs the program under qemu-i386 with its gdb
# stub, output to $work/program.out; the stub's socket in $sock.
start_stub() {
  local qemu
  qemu=$(command -v qemu-i386) || fail "no qemu-i386 to run the program under"
  sock="$work/gdbstub"
  "$qemu" -g "$sock" "$@" > "$work/program.out" 2>&1 &
  qemu_pid=$!
  # The socket is there before the program's first instruction runs; the
  # emulator may be slow to start on a loaded machine, never slow to fail.
  for ((i = 0; i < 3000; i++)); do
    [ -S "$sock" ] && return
    kill -0 "$qemu_pid" 2>/dev/null || fail "qemu-i386 -g ended before its gdb stub listened"
    sleep 0.1
  done
  fail "no gdb stub at $sock after 300 s"
}

case "${1:-}" in
live)
  program=$2 mode=$(bash "$3") gdb=$4
  printf '%s\n' "set pagination off" "set confirm off" "break gdb_stops_here" > "$work/stop.gdb"
  case "$mode" in
  native) echo "run > $work/program.out 2>&1" >> "$work/stop.gdb" ;;
  binfmt | emulator)
    start_stub "$program"
    printf '%s\n' "set sysroot /" "target remote $sock" "continue" >> "$work/stop.gdb"
    ;;
  *) fail "i386 programs do not run here ($mode)" ;;
  esac
  printf '%s\n' "$COMMANDS" >> "$work/stop.gdb"
  "$gdb" -nx -batch -iex "add-auto-load-safe-path $program" -x "$work/stop.gdb" "${bad_args[@]}" \
    -ex continue "$program" > "$work/gdb.out" 2>&1
  if [ -n "$qemu_pid" ]; then
    wait "$qemu_pid" || fail "the program under qemu-i386 ended with status $?"
    qemu_pid=""
  fi
  grep -q "^Breakpoint 1, .*gdb_stops_here" "$work/gdb.out" || {
    cat "$work/gdb.out"
    echo "---- program.out"; cat "$work/program.out"
    fail "gdb did not stop at gdb_stops_here"
  }
  compare "$work/program.out" "$work/gdb.out"
  ;;
core)
  program=$2 mode=$(bash "$3") gdb=$4
  cd "$work" || exit 1
  ulimit -c unlimited 2>/dev/null
  case "$mode" in
  native) "$program" abort > program.out 2>&1 ;;
  binfmt | emulator) "$(command -v qemu-i386)" "$program" abort > program.out 2>&1 ;;
  *) fail "i386 programs do not run here ($mode)" ;;
  esac
  status=$?
  [ "$status" -ne 0 ] || fail "the program did not end by SIGABRT"
  # qemu-i386 writes qemu_NAME_DATE_PID.core itself (and the kernel may
  # dump the emulator beside it); natively the kernel writes what its
  # core_pattern says, here if it says "core".
  if [ "$mode" = native ]; then
    core=$(ls core core.* 2>/dev/null | head -n 1)
  else
    core=$(ls qemu_*.core 2>/dev/null | head -n 1)
  fi
  if [ -z "$core" ]; then
    echo "SKIP: no core file in the working folder (core_pattern: $(cat /proc/sys/kernel/core_pattern))"
    exit 77
  fi
  printf '%s\n' "$COMMANDS" > read.gdb
  "$gdb" -nx -batch -iex "add-auto-load-safe-path $program" -iex "set sysroot /" -x read.gdb \
    "${bad_args[@]}" "$program" "$core" > gdb.out 2>&1
  grep -q "terminated with signal SIGABRT" gdb.out || {
    cat gdb.out
    fail "gdb did not read the core file"
  }
  compare program.out gdb.out
  ;;
section)
  program=$2 script=$3 objcopy=$4 gdb=$5
  # The program is only read: the other sessions run it at the same time.
  # objcopy given no output file rewrites its input in place (truncated,
  # then copied back), and a program running from the file then loses
  # the pages it has written: under the emulator its zeroed globals came
  # back holding the file's bytes; natively the rewrite fails while the
  # program runs. So the copy objcopy writes goes to the work folder.
  before=$(stat -c '%i %s %y %z' "$program")
  "$objcopy" --dump-section .debug_gdb_scripts="$work/section" "$program" "$work/copy" ||
    fail "no .debug_gdb_scripts section in $program"
  # gdb's inline Python entry: the byte 4, the name line, the script, NUL.
  { printf '\004krt-gdb.py\n'; cat "$script"; printf '\000'; } > "$work/expected"
  cmp "$work/expected" "$work/section" || fail "the section does not carry $script unchanged"
  out=$("$gdb" -nx -batch -iex "add-auto-load-safe-path $program" \
    -ex "info auto-load python-scripts" -ex "help krt" "$program" 2>&1)
  printf '%s\n' "$out"
  grep -Eq '^Yes +krt-gdb.py' <<< "$out" || fail "gdb did not load the section's script"
  grep -q '^krt history -- ' <<< "$out" || fail "no krt history after the auto-load"
  out=$("$gdb" -nx -batch -ex "help krt" "$program" 2>&1)
  printf '%s\n' "$out"
  grep -q 'auto-loading has been declined' <<< "$out" ||
    fail "gdb ran the section's script outside its safe path"
  [ "$(stat -c '%i %s %y %z' "$program")" = "$before" ] || fail "the test wrote to $program"
  echo "PASS"
  ;;
*)
  fail "usage: $0 live|core|section ..."
  ;;
esac
