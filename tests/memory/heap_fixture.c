/*
 * Runs a callback under a runtime exception handler and reports whether it raised, copying out the
 * exception's number and message.
 */
#include "heap_fixture.h"

#include <string.h>

int heap_catch(void (*body)(void *), void *arg, int32_t *number, char *message) {
  KRT_XHandler h;
  volatile int caught = 0;
  KRT_XInitHandler(&h);
  if (_setjmp(h.jump_buffer) == 0) {
    body(arg);
    KRT_XOFF();
  } else {
    caught = 1;
    *number = h.source->number;
    strcpy(message, h.source->message);
  }
  KRT_XREMOVE();
  return caught;
}
