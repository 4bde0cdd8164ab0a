// The running coroutine for the services that cannot work without one, and
// the report of a program whose start-up has not run.
#pragma once

#include "krt_rts.h"

namespace krt {

// Ends the program with one line naming what the start-up should have made,
// instead of a fault on a null record. Writes nothing else and runs no
// program-end procedure, as KRT_ABORT does.
[[noreturn]] void startup_missing(const char *what);

// The running coroutine's record, null until the start-up makes one current;
// written by KRT_InitThreads and KRT_SetCurrent alone. The services on the
// paths of every handler frame and raise read it here instead of calling
// KRT_GetCurrent.
extern KRT_Coroutine *current;

// The collector's coroutine, made when the object heap is initialised; null
// before. The stack profile names it instead of numbering it.
extern KRT_Coroutine *collector;

// Makes co the running coroutine, as KRT_SetCurrent does (and the coroutine
// transfer: the C++ one calls this, the assembly one of support/krtSwitch.S
// does the same, held to it by the test
// Coroutines.TransferMakesCurrentAsSetCurrentDoes). A record that is in no
// ring yet (a start-up's own main record, with its link still NIL) becomes a
// ring of one, as a lone coroutine is: the switch and the collector walk the
// ring from the running one.
inline void make_current(KRT_Coroutine *co) {
  if (co != nullptr && co->next == nullptr) co->next = co;
  current = co;
}

// The running coroutine; a program that uses a per-execution service before
// its start-up made one current ends through startup_missing.
inline KRT_Coroutine *running() {
  KRT_Coroutine *co = current;
  if (__builtin_expect(co == nullptr, 0))
    startup_missing("no running coroutine (KRT_Startup, or KRT_InitThreads and KRT_SetCurrent)");
  return co;
}

// The name of the history's entry at index, as the history prints it:
// "???" where the entry has no name or the index has no entry. The checked
// mode's messages name procedures with it.
inline const char *history_name(const KRT_Coroutine *co, int index) {
  if (index < 0 || index >= KRT_HISTORY_SIZE || co->history[index].name == nullptr) return "???";
  return co->history[index].name;
}

// The checked mode's test of the history depth where a raise or
// KRT_XREMOVE (`removing`) meets a frame: a raise must find the depth at or
// above the one the frame saved, KRT_XREMOVE the same depth, as every
// procedure entered inside the protected block has left through its exit
// hook. Ends the program naming the frame and the procedure otherwise
// (xrHistory.cpp).
void check_frame_depth(const KRT_Coroutine *co, const KRT_XHandler *frame, bool removing);

// The program has ended (its body returned, exit, HALT): the handler frames
// still linked belong to activations that never run on, also when the end
// began inside a protected block. Program-end procedures run on an empty
// chain, so a raise that they do not catch themselves is unhandled and never
// returns into the ended program.
inline void leave_program_frames() {
  if (current != nullptr) current->handler_head = nullptr;
}

}  // namespace krt
