/* A program whose start-up is its own, as a compiler's start-up code does
 * it: threads, its main record made current, the exceptions. Its module
 * registration brings up the heap; an object with a finaliser stays
 * reachable to the end, and two procedures are registered for program end.
 * argv[1] says how the program ends: "return" from main, "exit", "doexit"
 * (KRT_doexit with status 3), "abort" (KRT_ABORT), "trap" (an unhandled
 * trap), "startup" (KRT_Startup as well, after its own start-up). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "krt_rts.h"

extern void *__libc_stack_end;

static KRT_Coroutine main_record;
static const uint32_t no_offsets[1] = {1};
static KRT_TD End_td;
static KRT_ModuleDesc End_desc = {NULL, NULL, "End", no_offsets, NULL, NULL, &End_td};
static void *volatile kept;

static void A(void) { printf("A\n"); }
static void B(void) { printf("B\n"); }
static void Finalise(void *obj) { printf("finaliser of %d\n", *(int32_t *)obj); }

int main(int argc, char **argv) {
  const char *mode = argc > 1 ? argv[1] : "return";
  KRT_argc = argc;
  KRT_argv = argv;
  KRT_InitThreads();
  main_record.stack_base = __libc_stack_end;
  KRT_SetCurrent(&main_record);
  KRT_init_exceptions();
  if (strcmp(mode, "startup") == 0) KRT_Startup(argc, argv);

  KRT_TD td = {16, "End.Rec", &End_desc, NULL, 0, 0, {&End_td}, NULL, no_offsets, NULL, NULL, NULL,
               &End_td, KRT_TD_MAGIC};
  End_td = td;
  KRT_MODULE(&End_desc);
  void *obj;
  KRT_NEW(&End_td, &obj, 16, 0);
  *(int32_t *)obj = 7;
  KRT_DESTRUCTOR(obj, Finalise);
  kept = obj;

  KRT_FINALEXE(A);
  KRT_FINALLY(B);
  printf("body\n");
  if (strcmp(mode, "exit") == 0) exit(0);
  if (strcmp(mode, "doexit") == 0) KRT_doexit(3);
  if (strcmp(mode, "abort") == 0) KRT_ABORT();
  if (strcmp(mode, "trap") == 0) KRT_TRAP_F(KRT_TRAP_wholeDivException);
  return 0;
}
