#ifndef QUERIES_FIXTURE_H
#define QUERIES_FIXTURE_H

#include "krt_iso.h"
#include "krt_rts.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct QueryResult {
  int is_rts, is_assert;        /* the two queries that never raise */
  int32_t answer;               /* what the asked query returned */
  int raised;                   /* the asked query raised instead */
  int32_t raised_number;
  char raised_message[KRT_MESSAGE_SIZE];
} QueryResult;

enum { RAISE_TRAP, RAISE_ASSERT, RAISE_NOTHING };
enum { ASK_RTS_EXCEPTION, ASK_ASSERT_CODE };

/* Raises (a trap or an assertion with number n, or nothing) and asks the
 * queries in the handler, or outside any handler for RAISE_NOTHING. */
void ask(int raise, int32_t n, int query, QueryResult *r);

#ifdef __cplusplus
}
#endif

#endif
