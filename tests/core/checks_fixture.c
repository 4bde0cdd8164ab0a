/* A protected block as generated code lays it out, for the tests of the
 * run-time checks: the body runs under a handler frame of this activation,
 * and a trap raised inside it is caught and its number recorded. */
#include <setjmp.h>

#include "krt_rts.h"

/* Runs body(arg) under a handler frame. Returns 1 and stores the trap number
 * in *number when the body raised, 0 when it completed. */
int checks_catch_trap(void (*body)(void *), void *arg, int32_t *number) {
  KRT_XHandler h;
  volatile int caught = 0;
  KRT_XInitHandler(&h);
  switch (_setjmp(h.jump_buffer)) {
    case 0:
    case 1:
      body(arg);
      KRT_XOFF();
      break;
    case 2:
      *number = h.source->number;
      caught = 1;
      break;
  }
  KRT_XREMOVE();
  return caught;
}
