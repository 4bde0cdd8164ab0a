/*
 * Runs a callback inside its own _setjmp handler frame, copying the raised exception's number and
 * message out when it traps.
 */
#include "catch_trap.h"

#include <string.h>

int catch_trap(void (*body)(void *), void *arg, int32_t *number, char *message) {
  KRT_XHandler h;
  volatile int caught = 0;
  KRT_XInitHandler(&h);
  if (_setjmp(h.jump_buffer) == 0) {
    body(arg);
    KRT_XOFF();
  } else {
    caught = 1;
    *number = h.source->number;
    if (message != NULL) strcpy(message, h.source->message);
  }
  KRT_XREMOVE();
  return caught;
}
