// Whether the program is ending, and whether it ended by halting.
#include "krtSupport.h"
#include "krt_iso.h"

namespace {
bool terminating = false;
bool halted = false;
}  // namespace

extern "C" {

void TERMINATION_BEGIN(void) {}

KRT_BOOLEAN TERMINATION_IsTerminating(void) { return terminating; }

KRT_BOOLEAN TERMINATION_HasHalted(void) { return halted; }

void TERMINATION_NoteHalt(void) {
  halted = true;
  terminating = true;
}

}  // extern "C"

void krt::note_terminating() { terminating = true; }
