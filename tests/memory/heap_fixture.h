#ifndef HEAP_FIXTURE_H
#define HEAP_FIXTURE_H

#include "krt_rts.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Runs body(arg) protected; returns 1 and the exception's number and
 * message when it raised, 0 when it completed. */
int heap_catch(void (*body)(void *), void *arg, int32_t *number, char *message);

#ifdef __cplusplus
}
#endif

#endif
