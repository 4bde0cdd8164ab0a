/* Runs a body inside a protected block the way generated code does and
 * reports the number of the exception that reached the handler. */
#include "krt_rts.h"

/* -1 when the body completes; otherwise the caught exception's number. */
int32_t arith_trap_of(void (*body)(void *), void *argument) {
  KRT_XHandler h;
  volatile int32_t caught = -1;
  KRT_XInitHandler(&h);
  switch (_setjmp(h.jump_buffer)) {
    case 0:
      body(argument);
      KRT_XOFF();
      break;
    case 2:
      caught = h.source->number;
      break;
  }
  KRT_XREMOVE();
  return caught;
}
