#ifndef COROUTINES_FIXTURE_H
#define COROUTINES_FIXTURE_H

#include "krt_iso.h"
#include "krt_rts.h"

#ifdef __cplusplus
extern "C" {
#endif

extern COROUTINES_COROUTINE fx_main, fx_a, fx_b;
extern uint32_t fx_a_count, fx_b_count, fx_a_caught;
extern int fx_current_ok;

/* Creates coroutines A and B (protection 0 and 3); each fx_round runs A,
 * which raises and catches a trap, then B, then comes back. */
void fx_make_pair(void);
void fx_round(void);
/* Number of records in the running coroutine's ring. */
int fx_ring_size(void);

#ifdef __cplusplus
}
#endif

#endif
