/* The ends of a program: exit procedures, halting, and an exception of a
 * source of the program's own. argv[1] picks the way. */
#include <stdio.h>
#include <string.h>

#include "krt_iso.h"
#include "krt_rts.h"

static void a(void) { printf("A\n"); }
static void b(void) { printf("B\n"); }
static void report(void) {
  printf("end: terminating %d halted %d\n", TERMINATION_IsTerminating(),
         TERMINATION_HasHalted());
}

int main(int argc, char **argv) {
  KRT_Startup(argc, argv);
  const char *mode = argc > 1 ? argv[1] : "";
  TERMINATION_BEGIN();
  KRT_iniexit();
  KRT_FINALLY(report);
  KRT_atexit(a);
  KRT_atexit(b);
  if (strcmp(mode, "halt") == 0) KRT_doexit(3);
  if (strcmp(mode, "raise") == 0) {
    EXCEPTIONS_ExceptionSource source;
    static const char text[] = "Lib.op: out of paper";
    EXCEPTIONS_BEGIN();
    EXCEPTIONS_AllocateSource(&source);
    EXCEPTIONS_RAISE(source, 4000000000u, text, sizeof text);
  }
  return 0;
}
