/* Ends with an exception that no frame catches; argv[1] picks the way. */
#include <string.h>

#include "krt_rts.h"

static KRT_XSource own_source;

static void index_trap_in_history(void) {
  KRT_PROC_INP_F("main", 10);
  KRT_hline = 12;
  KRT_PROC_INP_F("P", 20);
  KRT_PROC_INP_F("Q", 30);
  KRT_hline = 7;
  KRT_TRAP_F(0);
}

static void empty_message(void) {
  own_source.number = 42;
  own_source.message[0] = '\0';
  KRT_doRaise(&own_source);
}

/* A message that fills its whole buffer, without NUL. The history entry's
 * name is the tail of the coroutine's report text, so the history shows how
 * that text was cut. */
static void long_message(void) {
  memset(own_source.message, 'x', sizeof own_source.message);
  own_source.number = 7;
  KRT_PROC_INP_F(KRT_GetCurrent()->message + 1010, 1);
  KRT_doRaise(&own_source);
}

static void kept_active(void) {
  KRT_XHandler h;
  KRT_XInitHandler(&h);
  if (_setjmp(h.jump_buffer) == 0) {
    KRT_TRAP_F(16);
  } else {
    KRT_XON();
  }
  KRT_XREMOVE();
}

static void remove_without_frame(void) { KRT_XREMOVE(); }

/* Deeper than the 16-bit depth counts. */
static void deep_history(void) {
  for (int32_t i = 0; i < 33000; i++) KRT_PROC_INP_F("Rec", i);
  KRT_TRAP_F(0);
}

/* More exit hooks than entries, as a generator's mistake would make them. */
static void extra_exits(void) {
  for (int i = 0; i < 40000; i++) KRT_PROC_OUT_F();
  index_trap_in_history();
}

static void assertion(void) {
  KRT_PROC_INP_F("Lists.Insert", 118);
  KRT_hline = 120;
  KRT_ASSERT_FC(7, "Lists.mod", 120);
}

int main(int argc, char **argv) {
  KRT_Startup(argc, argv);
  const char *mode = argc > 1 ? argv[1] : "";
  if (strcmp(mode, "index") == 0) index_trap_in_history();
  if (strcmp(mode, "empty") == 0) empty_message();
  if (strcmp(mode, "long") == 0) long_message();
  if (strcmp(mode, "xon") == 0) kept_active();
  if (strcmp(mode, "xremove") == 0) remove_without_frame();
  if (strcmp(mode, "assert") == 0) assertion();
  if (strcmp(mode, "deep") == 0) deep_history();
  if (strcmp(mode, "extra_exits") == 0) extra_exits();
  return 0;
}
