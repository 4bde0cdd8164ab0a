// The first procedure every new coroutine runs, on its own stack.
#include "krt_rts.h"

extern "C" void Coroutine_start(void) {
  KRT_Coroutine *co = KRT_GetCurrent();
  co->stack_end = nullptr;  // running: no saved stack end applies
  co->body();
  // A body must end by transferring elsewhere, never by returning.
  KRT_TRAP_F(KRT_TRAP_coException);
}
