#!/usr/bin/env bash
# Prints how this host runs i386 programs, one word:
#   native    the processor and kernel run them;
#   binfmt    the kernel hands them to a user-mode emulator registered with
#             binfmt_misc (scripts/install-deps.sh registers qemu-i386);
#   emulator  only started explicitly through qemu-i386;
#   none      not at all (install qemu-user).
# KRT_EMULATE=1 in the environment answers "emulator" on any host that has
# qemu-i386, so that a native host can run exactly what an emulated one runs.
set -uo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

emulator=$(command -v qemu-i386 || true)
if [ "${KRT_EMULATE:-0}" = 1 ] && [ -n "$emulator" ]; then
  echo emulator
  exit 0
fi

# The hardware question: a 64-bit program far-returns into the 32-bit user
# code segment and makes the i386 exit system call there. Where the kernel
# has i386 support switched off, it dies instead of exiting with 42.
cat > "$work/probe.c" <<'C'
int main(void) {
  __asm__ volatile("pushq $0x23\n\tpushq $1f\n\tlretq\n"
                   ".code32\n1: movl $1, %eax\n\tmovl $42, %ebx\n\tint $0x80\n.code64\n");
  return 0;
}
C
if gcc -no-pie -O0 "$work/probe.c" -o "$work/probe" 2>/dev/null; then
  # (in a shell of its own, so that the crash is not reported here)
  status=$(sh -c '"$1" >/dev/null 2>&1; echo $?' probe "$work/probe" 2>/dev/null)
  if [ "$status" = 42 ]; then
    echo native
    exit 0
  fi
fi

echo 'int main(void) { return 0; }' > "$work/hello.c"
if gcc -m32 "$work/hello.c" -o "$work/hello" 2>/dev/null && "$work/hello" 2>/dev/null; then
  echo binfmt
elif [ -n "$emulator" ]; then
  echo emulator
else
  echo none
fi
