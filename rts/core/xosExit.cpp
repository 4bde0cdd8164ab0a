// Procedures to run at process exit, and the exit itself.
#include <stdlib.h>

#include "krt_iso.h"
#include "krt_rts.h"
#include "xrThreads.h"

extern "C" {

void KRT_iniexit(void) {}

// The exit runs what was registered last first, so the dropping of the
// ended program's handler frames, registered after the procedure, runs just
// before it: also at a plain exit or a return from main, which pass
// KRT_doexit by.
static void leave_program_frames(void) { krt::leave_program_frames(); }

void KRT_atexit(KRT_PROC proc) {
  if (atexit(proc) != 0 || atexit(leave_program_frames) != 0) KRT_TRAP_F(KRT_TRAP_internal);
}

// HALT does not return: the exit procedures run on an empty handler chain,
// so none of them can raise back into the activation that halted.
void KRT_doexit(int32_t status) {
  TERMINATION_NoteHalt();
  krt::leave_program_frames();
  exit(status);
}

}  // extern "C"
