// The checked mode: with KRT_CHECK=1 in the environment the library checks
// what generated code hands it (type descriptors, scripts, handler frames,
// the history, the objects it names) and ends the program with one line
// naming the first mistake it meets. Off, the checks cost one test of a
// flag where they sit, off the hot paths. A few checks that cost nothing
// measurable are made in every mode; they end the program the same way.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "krt_types.h"

namespace krt::checked {

// KRT_CHECK=1 in the environment, read once before main (xrThreads.cpp,
// which every program links, reads it).
extern bool on;
void read_setting();

// Ends the program as an unhandled exception does, after an empty line:
// "#RTS: " and the text, then status 2, with nothing allocated and no
// program-end procedure run. The text says what is wrong and names the
// type, module, script item, frame or procedure.
[[noreturn]] void fail(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Whether the n bytes at p can be read, and whether the byte at p can be
// written, asked of the system: never a fault, whatever p is.
bool readable(const void *p, size_t n);
bool writable(void *p);

// Makes every call of `entry` go to `to` instead (a jump written over its
// first instruction), so that an entry gains its checks without a test on
// its own path; false when the code cannot be rewritten here.
bool redirect(void *entry, void *to);

// How a message names a type: its name when the descriptor is readable and
// valid, else its address. `out` holds at least 96 characters.
const char *type_name(const KRT_TD *td, char *out);

// The end of the workspace (stack and record) of a coroutine of the ring
// that COROUTINES_NEWCOROUTINE made and that holds p; 0 when none holds p
// (support/COROUTINES.cpp). A stack's old frames may hold anything, and its
// guard page cannot be read.
uintptr_t workspace_end(const void *p);

// Ends the program when a new coroutine's workspace lies in an object the
// collector may free or move (rts/memory/xrO2MM_check.cpp).
void check_workspace(const void *workspace, uint32_t size);

}  // namespace krt::checked
