// What the files of the support layer share among themselves and nobody
// else calls: the program-end hook, the termination flag, the stack guards
// and the stack switch.
#pragma once

#include <stdint.h>

#include "i386/krtI386.h"
#include "krt_types.h"

namespace krt {

// The fields of KRT_Coroutine::impl that the coroutine implementation owns
// (COROUTINES.cpp): where a new coroutine starts, its stack for the
// sanitizer, and the address of its stack's check word (NULL when its stack
// has a protected page below it instead, or is the start-up's own).
enum CoroutineImpl { IMPL_INITIAL_SP = 0, IMPL_STACK_BOTTOM = 1, IMPL_STACK_SIZE = 2, IMPL_STACK_CHECK = 3 };

// True when the coroutine's stack has run over its check word: it grew past
// the room its workspace gave it.
inline bool stack_overrun(const KRT_Coroutine *co) {
  const auto *word = static_cast<const uint32_t *>(co->impl[IMPL_STACK_CHECK]);
  return word != nullptr && *word != uint32_t(KRT_STACK_CHECK_WORD);
}

// The guards of coroutine stacks (krtGuards.cpp). guard_coroutine_stack
// guards the stack that owner gets between low and top (both 16-byte
// aligned): with a protected page at its bottom where the stack keeps
// COROUTINES_MIN_STACK bytes above one, else with a check word at low. It
// returns the lowest address the stack may use, and sets *check_word to the
// check word's address, or NULL for a protected page. When a workspace is
// used again, release_guards gives back every protected page between low and
// high, and release_guard_of the page of a coroutine dropped from the ring.
uintptr_t guard_coroutine_stack(const KRT_Coroutine *owner, uintptr_t low, uintptr_t top,
                                uint32_t **check_word);
void release_guards(uintptr_t low, uintptr_t high);
void release_guard_of(const KRT_Coroutine *owner);

// Makes the thread's signal handlers run on an alternate stack: the static
// one of krtGuards.cpp, unless the thread has one already.
void use_alternate_signal_stack();

// Ends the program with one line when the collector finds that a suspended
// coroutine's stack has run over its check word: it cannot raise there.
[[noreturn]] void report_suspended_overrun(const KRT_Coroutine *co);

// Makes the procedures registered with KRT_FINALEXE and KRT_FINALLY run at
// exit, last registered first (krtCore.cpp); once, however often it is called.
void hook_program_end();

// Notes that the program-end procedures have started (TERMINATION.cpp).
void note_terminating();

// The stack profile (krtStacks.cpp). Opening reads KRT_PROFILE_STACKS and
// opens the file it names; true when stacks are to be counted. Counting adds
// the running coroutine's stack to the table: only from the profiling
// clock's signal handler, as it is not reentrant. Writing runs once at
// program end, after the clock has stopped.
bool open_stack_profile();
void count_stack();
void write_stack_profile();

}  // namespace krt

extern "C" {

// Saves the callee-saved registers on the running stack as a KRT_SwitchFrame
// (internal/i386/krtI386.h), stores the stack pointer in from->stack_end and
// resumes the stack whose saved pointer is `resume` (krtSwitch.S): the switch
// of the transfer under AddressSanitizer, which builds COROUTINES_TRANSFER
// in C++. Assembly defines it, so it has C linkage and the prefix reserved
// for such internals. Hidden, as the assembly defines it: a call needs no
// PLT and so no GOT register.
__attribute__((visibility("hidden"))) void __krt_switch_stack(KRT_Coroutine *from, void *resume);

// The trap of a transfer to NIL, which krtSwitch.S's COROUTINES_TRANSFER
// calls: the trap's number comes from the header, not from the assembly.
[[noreturn]] __attribute__((visibility("hidden"))) void __krt_transfer_refused(void);

// The trap of a transfer away from a coroutine whose stack has run over its
// check word (krtSwitch.S; the C++ transfer calls it too): trap 22, raised in
// that coroutine, with the check word set again for the next time.
[[noreturn]] __attribute__((visibility("hidden"))) void __krt_stack_overrun(void);

}  // extern "C"
