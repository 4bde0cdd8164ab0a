/*
 * Fixture functions that run code under exception-handler frames and record what a catching frame
 * saw into Outcome structs. Each frame is set up with KRT_XInitHandler. Then _setjmp returns 0 for
 * the first pass and nonzero when a trap comes back to that frame. KRT_XOFF ends the normal path,
 * and KRT_XREMOVE follows both paths.
 */
#include "exceptions_fixture.h"

#include <string.h>

/* Copies the trap's number and message from the frame's source record, along with the frame's
   state. */
static void describe(const KRT_XHandler *frame, Outcome *out) {
  out->caught = 1;
  out->source = frame->source;
  out->number = frame->source->number;
  out->state = frame->state;
  memcpy(out->message, frame->source->message, KRT_MESSAGE_SIZE);
}

/* If `body` returns without a trap, `out->caught` stays 0. */
void protect(Body body, void *arg, Outcome *out) {
  KRT_XHandler h;
  out->caught = 0;
  KRT_XInitHandler(&h);
  if (_setjmp(h.jump_buffer) == 0) {
    body(arg);
    KRT_XOFF();
  } else {
    describe(&h, out);
  }
  KRT_XREMOVE();
}

/* Trap 5 is raised inside the inner frame's catching branch, so only the outer frame can catch it.
   The chain head seen there is reported. */
void raise_in_handler(Outcome *inner, Outcome *outer, KRT_XHandler **head_in_outer,
                      KRT_XHandler **outer_frame) {
  KRT_XHandler o, i;
  inner->caught = outer->caught = 0;
  *outer_frame = &o;
  KRT_XInitHandler(&o);
  if (_setjmp(o.jump_buffer) == 0) {
    KRT_XInitHandler(&i);
    if (_setjmp(i.jump_buffer) == 0) {
      KRT_TRAP_F(1);
    } else {
      describe(&i, inner);
      KRT_TRAP_F(5);
    }
    KRT_XREMOVE();
    KRT_XOFF();
  } else {
    describe(&o, outer);
    *head_in_outer = KRT_GetCurrent()->handler_head;
  }
  KRT_XREMOVE();
}

/* The inner frame is turned off before trap 3 is raised, so the trap goes to the outer frame. */
void raise_after_off(Outcome *outer, KRT_XHandler **head_in_outer, KRT_XHandler **outer_frame) {
  KRT_XHandler o, i;
  outer->caught = 0;
  *outer_frame = &o;
  KRT_XInitHandler(&o);
  if (_setjmp(o.jump_buffer) == 0) {
    KRT_XInitHandler(&i);
    if (_setjmp(i.jump_buffer) == 0) {
      KRT_XOFF();
      KRT_TRAP_F(3);
    }
    KRT_XREMOVE();
    KRT_XOFF();
  } else {
    describe(&o, outer);
    *head_in_outer = KRT_GetCurrent()->handler_head;
  }
  KRT_XREMOVE();
}

/* The inner branch calls KRT_XON after it has caught trap 4, and `outer` records whether the trap
   then reached the outer frame. */
void xon_propagates(Outcome *inner, Outcome *outer) {
  KRT_XHandler o, i;
  inner->caught = outer->caught = 0;
  KRT_XInitHandler(&o);
  if (_setjmp(o.jump_buffer) == 0) {
    KRT_XInitHandler(&i);
    if (_setjmp(i.jump_buffer) == 0) {
      KRT_TRAP_F(4);
    } else {
      describe(&i, inner);
      KRT_XON();
    }
    KRT_XREMOVE();
    KRT_XOFF();
  } else {
    describe(&o, outer);
  }
  KRT_XREMOVE();
}

/* `runs` and `clean` are volatile so their values last across the jumps back to _setjmp. The
   switch takes 2 as the return after a trap and 1 as the return after KRT_XRETRY. The trap fires
   while runs < 3, so the result is 3. */
int retry_twice(int *retries_clean) {
  KRT_XHandler h;
  volatile int runs = 0;
  volatile int clean = 1;
  int16_t saved;
  KRT_PROC_INP_F("Retrying", 1);
  KRT_HIS_SAVE(&saved);
  KRT_XInitHandler(&h);
  switch (_setjmp(h.jump_buffer)) {
    case 1:
      /* After a retry, the frame must be armed again, with no source and with the history depth
         saved before it. */
      if (h.state != KRT_XARMED || h.source != NULL || KRT_GetCurrent()->history_depth != saved)
        clean = 0;
      /* fall through */
    case 0:
      runs++;
      KRT_PROC_INP_F("Failing", 2);
      if (runs < 3) KRT_TRAP_F(0);
      KRT_PROC_OUT_F();
      KRT_XOFF();
      break;
    case 2:
      KRT_XRETRY();
  }
  KRT_XREMOVE();
  KRT_PROC_OUT_F();
  *retries_clean = clean;
  return runs;
}

/* Entries for main, P, Q and R are pushed and the trap fires in R. The depth is reported relative
   to the depth on entry, and the line is read from the entry just above that base. */
void depth_after_raise(int16_t *depth, int32_t *hline, int32_t *line_of_entry_1) {
  KRT_XHandler h;
  KRT_Coroutine *co = KRT_GetCurrent();
  const int16_t base = co->history_depth;
  KRT_PROC_INP_F("main", 10);
  KRT_hline = 12;
  KRT_PROC_INP_F("P", 20);
  KRT_XInitHandler(&h);
  if (_setjmp(h.jump_buffer) == 0) {
    KRT_hline = 25;
    KRT_PROC_INP_F("Q", 30);
    KRT_hline = 33;
    KRT_PROC_INP_F("R", 40);
    KRT_TRAP_F(2);
  } else {
    *depth = (int16_t)(co->history_depth - base);
    *hline = KRT_hline;
    *line_of_entry_1 = co->history[base + 1].line;
  }
  KRT_XREMOVE();
  /* These two calls pop the entries for P and main, the ones pushed before the frame. */
  KRT_PROC_OUT_F();
  KRT_PROC_OUT_F();
}
