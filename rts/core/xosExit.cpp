// Procedures to run at process exit, and the exit itself.
#include <stdlib.h>

#include "krt_iso.h"
#include "krt_rts.h"

extern "C" {

void KRT_iniexit(void) {}

void KRT_atexit(KRT_PROC proc) {
  if (atexit(proc) != 0) KRT_TRAP_F(KRT_TRAP_internal);
}

void KRT_doexit(int32_t status) {
  TERMINATION_NoteHalt();
  exit(status);
}

}  // extern "C"
