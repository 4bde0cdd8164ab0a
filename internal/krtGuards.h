// The guards of the stacks (support/krtGuards.cpp), as the run-time's
// start-up sets them up.
#pragma once

namespace krt {

// Puts the handler of a stack overflow in place: an alternate signal stack
// (unless the thread has one already) and the SIGSEGV handler that turns a
// fault at the guard of a stack the library knows into the report of trap
// 22. A program's own SIGSEGV handler, installed before this runs, is left
// alone. Once, however often it is called; KRT_InitThreads calls it, so that
// every start-up does.
void guard_stacks();

}  // namespace krt
