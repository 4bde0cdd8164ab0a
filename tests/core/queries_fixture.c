/*
 * Runs the exception queries of XEXCEPTIONS inside a handler frame, or outside any frame, and
 * records in a QueryResult what they answer or raise. ask raises first and catches in its own
 * frame; ask_protected then asks under a nested frame, so a query that raises is recorded instead
 * of ending the program.
 */
#include "queries_fixture.h"

#include <string.h>

static void ask_protected(int query, QueryResult *r) {
  KRT_XHandler h;
  /* Cleared first so that an answered query reads as not raised. */
  r->raised = 0;
  KRT_XInitHandler(&h);
  if (_setjmp(h.jump_buffer) == 0) {
    r->answer = query == ASK_RTS_EXCEPTION ? (int32_t)XEXCEPTIONS_RTSException()
                                           : XEXCEPTIONS_AssertCode();
    KRT_XOFF();
  } else {
    /* Only the number and text of what the query raised are kept, copied from the source the
       catching frame was given. */
    r->raised = 1;
    r->raised_number = h.source->number;
    strcpy(r->raised_message, h.source->message);
  }
  KRT_XREMOVE();
}

void ask(int raise, int32_t n, int query, QueryResult *r) {
  KRT_XHandler h;
  XEXCEPTIONS_BEGIN();
  /* Zeroing lets fields a path never reaches, such as answer after a raise, compare as 0. */
  memset(r, 0, sizeof *r);
  if (raise == RAISE_NOTHING) {
    r->is_rts = XEXCEPTIONS_IsRTSException();
    r->is_assert = XEXCEPTIONS_IsAssertException();
    ask_protected(query, r);
    return;
  }
  KRT_XInitHandler(&h);
  if (_setjmp(h.jump_buffer) == 0) {
    if (raise == RAISE_TRAP) KRT_TRAP_F(n);
    /* Reached only for RAISE_ASSERT: a trap from the line above has already jumped to the handler
       branch. */
    KRT_ASSERT_F(n);
  } else {
    /* Asked while this frame's exception is being handled, which is what makes them report it. */
    r->is_rts = XEXCEPTIONS_IsRTSException();
    r->is_assert = XEXCEPTIONS_IsAssertException();
    ask_protected(query, r);
  }
  /* Removes the frame on both paths, whether the body ran through or raised. */
  KRT_XREMOVE();
}
