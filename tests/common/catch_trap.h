/* A protected block as generated code lays it out, shared by the tests. */
#ifndef CATCH_TRAP_H
#define CATCH_TRAP_H

#include "krt_rts.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Runs body(arg) under a handler frame of its own. Returns 1 and stores the
 * exception's number, and its message when message is not NULL, when the
 * body raised; returns 0 when it completed. */
int catch_trap(void (*body)(void *), void *arg, int32_t *number, char *message);

#ifdef __cplusplus
}
#endif

#endif
