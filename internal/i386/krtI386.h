/* The i386 specifics of the run-time, in one place: the frame the coroutine
 * switch leaves on a suspended stack, and the reading of the callee-saved
 * registers and the stack pointer that the conservative stack scan needs.
 * The rest of the run-time uses these names and no register or offset of
 * its own.
 *
 * krtSwitch.S includes this file for the offsets alone; the C++ part pins
 * them to the structs. */
#ifndef KRT_I386_H
#define KRT_I386_H

/* Byte offsets in KRT_SwitchFrame, for the assembly. */
#define KRT_FRAME_EDI 0
#define KRT_FRAME_ESI 4
#define KRT_FRAME_EBX 8
#define KRT_FRAME_EBP 12
#define KRT_FRAME_SAVED_SIZE 16 /* the registers; the return address follows */

/* Byte offsets in KRT_Coroutine of the fields the transfer reads and writes
 * (krtSwitch.S); support/COROUTINES.cpp pins them to the record. */
#define KRT_CO_STACK_END 8
#define KRT_CO_NEXT 12
#define KRT_CO_INITIAL_SP 5412 /* impl[0]: a new coroutine's initial frame */
#define KRT_CO_STACK_CHECK 5424 /* impl[3]: its stack's check word; 0: none */

/* What a check word holds while the stack has not run over it. */
#define KRT_STACK_CHECK_WORD 0x57ACC0DE

#ifndef __ASSEMBLER__
#include <stddef.h>
#include <stdint.h>

/* The callee-saved registers: a suspended coroutine, or a procedure that
 * calls out, may keep pointers in nothing else across a call. */
struct KRT_CalleeSaved {
  uint32_t edi, esi, ebx, ebp;
};

/* What a suspended coroutine's saved stack pointer addresses: the registers
 * as __krt_switch_stack stored them, then the address it returns to. */
struct KRT_SwitchFrame {
  KRT_CalleeSaved saved;
  uint32_t return_address;
};

/* The frame a new coroutine is created with. The switch returns into its
 * entry, which finds above that a return address of its own, as if it had
 * been called: none (0), and the stack pointer aligned as a call leaves it. */
struct KRT_InitialFrame {
  KRT_SwitchFrame switched;
  uint32_t entry_return;
};

static_assert(offsetof(KRT_SwitchFrame, saved.edi) == KRT_FRAME_EDI, "edi");
static_assert(offsetof(KRT_SwitchFrame, saved.esi) == KRT_FRAME_ESI, "esi");
static_assert(offsetof(KRT_SwitchFrame, saved.ebx) == KRT_FRAME_EBX, "ebx");
static_assert(offsetof(KRT_SwitchFrame, saved.ebp) == KRT_FRAME_EBP, "ebp");
static_assert(sizeof(KRT_CalleeSaved) == KRT_FRAME_SAVED_SIZE, "saved registers");
static_assert(offsetof(KRT_SwitchFrame, return_address) == KRT_FRAME_SAVED_SIZE, "return address");
static_assert(sizeof(KRT_SwitchFrame) == 20, "switch frame");
static_assert(sizeof(KRT_InitialFrame) == 24, "initial frame");

/* The running coroutine's registers: the callee-saved ones and the stack
 * pointer. */
struct KRT_RunningRegisters {
  KRT_CalleeSaved saved;
  uint32_t esp;
};
static_assert(sizeof(KRT_RunningRegisters) == 20, "running registers");

namespace krt {

/* Reads the registers as they are in the function that calls this: always
 * inlined, so that no frame of its own comes between. */
__attribute__((always_inline)) inline KRT_RunningRegisters read_registers(void) {
  KRT_RunningRegisters r;
  asm volatile("movl %%edi, %0\n\tmovl %%esi, %1\n\tmovl %%ebx, %2\n\t"
               "movl %%ebp, %3\n\tmovl %%esp, %4"
               : "=m"(r.saved.edi), "=m"(r.saved.esi), "=m"(r.saved.ebx), "=m"(r.saved.ebp),
                 "=m"(r.esp));
  return r;
}

/* For the entry points of a collection: spills every callee-saved register
 * into the frame of the function that calls this (always inlined, so the
 * frame is the caller's) and returns that frame's stack pointer, from which
 * the stack scan starts; a pointer that lived only in a register of some
 * caller up the stack is then in the scanned range. The caller must be
 * noinline, so that its frame is one of its own, and must end with
 * keep_frame() after the call that collects. */
__attribute__((always_inline)) inline void *spill_registers(void) {
  __builtin_unwind_init();
  void *sp;
  asm volatile("movl %%esp, %0" : "=r"(sp));
  return sp;
}

/* Placed after the call that collects: keeps that call from becoming a tail
 * call, which would pop the frame holding the spilled registers before the
 * scan, and keeps memory accesses from moving across it. */
__attribute__((always_inline)) inline void keep_frame(void) { asm volatile("" ::: "memory"); }

}  // namespace krt

#endif /* __ASSEMBLER__ */

#endif
