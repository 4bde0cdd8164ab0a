/* A raise while the program ends. argv[1] picks how the body ends: "return"
 * from main, "exit" or "halt" (KRT_doexit) inside a protected block of the
 * body; argv[2] picks the end procedure that raises trap 6: "finally"
 * (KRT_FINALLY), "atexit" (KRT_atexit), or "guarded" (KRT_FINALLY, with a
 * frame of its own that catches the trap). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "krt_rts.h"

static void first(void) { printf("first\n"); }

static void second(void) {
  KRT_PROC_INP_F("Second", 40);
  KRT_hline = 41;
  printf("second\n");
  KRT_TRAP_F(6);
}

static void guarded(void) {
  KRT_XHandler h;
  KRT_XInitHandler(&h);
  if (_setjmp(h.jump_buffer) == 0) {
    KRT_TRAP_F(6);
  } else {
    printf("guarded: caught %d\n", (int)h.source->number);
  }
  KRT_XREMOVE();
}

int main(int argc, char **argv) {
  KRT_Startup(argc, argv);
  const char *way = argc > 1 ? argv[1] : "";
  const char *raiser = argc > 2 ? argv[2] : "";
  KRT_FINALLY(first);
  if (strcmp(raiser, "finally") == 0) KRT_FINALLY(second);
  if (strcmp(raiser, "atexit") == 0) KRT_atexit(second);
  if (strcmp(raiser, "guarded") == 0) KRT_FINALLY(guarded);
  KRT_PROC_INP_F("Body", 10);
  KRT_hline = 12;
  KRT_XHandler h;
  KRT_XInitHandler(&h);
  if (_setjmp(h.jump_buffer) == 0) {
    if (strcmp(way, "exit") == 0) exit(3);
    if (strcmp(way, "halt") == 0) KRT_doexit(3);
    KRT_XOFF();
  } else {
    printf("body: caught %d\n", (int)h.source->number);
  }
  KRT_XREMOVE();
  printf("body: returns\n");
  KRT_PROC_OUT_F();
  return 0;
}
