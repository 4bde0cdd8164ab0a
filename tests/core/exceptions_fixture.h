/* Protected blocks written the way generated code writes them, for the
 * exception tests. */
#ifndef EXCEPTIONS_FIXTURE_H
#define EXCEPTIONS_FIXTURE_H

#include "krt_rts.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct Outcome {
  int caught;            /* the handler statements ran */
  int32_t number;        /* number of the caught source */
  KRT_XSource *source;   /* the caught source */
  char message[KRT_MESSAGE_SIZE];
  uint16_t state;        /* frame state inside the handler */
} Outcome;

typedef void (*Body)(void *arg);

/* Runs body(arg) protected; a raise is caught and described in *out. */
void protect(Body body, void *arg, Outcome *out);

/* A raise inside an inner handler's own statements: the outer frame catches
 * it. inner gets the first trap (1), outer the second (5);
 * *head_in_outer is the chain head seen by the outer handler. */
void raise_in_handler(Outcome *inner, Outcome *outer, KRT_XHandler **head_in_outer,
                      KRT_XHandler **outer_frame);

/* A raise after the inner block's KRT_XOFF, before its KRT_XREMOVE. */
void raise_after_off(Outcome *outer, KRT_XHandler **head_in_outer, KRT_XHandler **outer_frame);

/* An inner handler keeps trap 4 active with KRT_XON; KRT_XREMOVE passes it
 * to the outer frame. */
void xon_propagates(Outcome *inner, Outcome *outer);

/* The protected statements fail twice and are retried. Returns how often
 * they ran; *retries_clean is 1 when every retry found the frame armed, its
 * source cleared and the history depth back at its saved value. */
int retry_twice(int *retries_clean);

/* History depth and current line seen by a handler installed at depth 2
 * (main from line 10, P from main's line 12), the raise coming from two
 * procedures further down. */
void depth_after_raise(int16_t *depth, int32_t *hline, int32_t *line_of_entry_1);

#ifdef __cplusplus
}
#endif

#endif
