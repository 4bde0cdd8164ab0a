/* Coroutine bodies written the way generated code writes them. */
#include "coroutines_fixture.h"

#include <string.h>

COROUTINES_COROUTINE fx_main, fx_a, fx_b;
uint32_t fx_rounds;
uint32_t fx_a_count, fx_b_count, fx_a_caught;
int fx_current_ok = 1;

static uint8_t workspace_a[32768] __attribute__((aligned(16)));
static uint8_t workspace_b[32768] __attribute__((aligned(16)));

/* A passes to B, B back to main: one round. A also raises and catches a
 * trap in its own frame every round, at some depth of its own history. */
static void body_a(void) {
  for (;;) {
    KRT_XHandler h;
    KRT_PROC_INP_F("A", 1);
    if (KRT_GetCurrent() != fx_a) fx_current_ok = 0;
    fx_a_count++;
    KRT_XInitHandler(&h);
    if (_setjmp(h.jump_buffer) == 0) {
      KRT_PROC_INP_F("A.inner", 2);
      KRT_TRAP_F(1);
    } else {
      fx_a_caught++;
    }
    KRT_XREMOVE();
    KRT_PROC_OUT_F();
    COROUTINES_TRANSFER(&fx_a, fx_b);
  }
}

static void body_b(void) {
  for (;;) {
    if (KRT_GetCurrent() != fx_b) fx_current_ok = 0;
    fx_b_count++;
    COROUTINES_TRANSFER(&fx_b, fx_main);
  }
}

void fx_make_pair(void) {
  fx_a_count = fx_b_count = fx_a_caught = 0;
  fx_current_ok = 1;
  COROUTINES_NEWCOROUTINE(body_a, workspace_a, sizeof workspace_a, &fx_a, 0);
  COROUTINES_NEWCOROUTINE(body_b, workspace_b, sizeof workspace_b, &fx_b, 3);
}

void fx_round(void) { COROUTINES_TRANSFER(&fx_main, fx_a); }

int fx_ring_size(void) {
  KRT_Coroutine *start = KRT_GetCurrent(), *c = start;
  int n = 0;
  do {
    n++;
    c = c->next;
  } while (c != start && n < 1000);
  return n;
}

