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

}  // extern "C"
