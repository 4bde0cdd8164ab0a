// What the files of the support layer share among themselves and nobody
// else calls: the program-end hook, the termination flag and the stack switch.
#pragma once

#include "krt_types.h"

namespace krt {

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
// (internal/i386/krtI386.h), stores the stack pointer in *save and resumes the stack whose
// saved pointer is `resume` (krtSwitch.S). Assembly defines it, so it has C
// linkage and the prefix reserved for such internals. Hidden, as the
// assembly defines it: a call needs no PLT and so no GOT register, and the
// switch can end COROUTINES_TRANSFER as a jump.
__attribute__((visibility("hidden"))) void __krt_switch_stack(void **save, void *resume);

}  // extern "C"
