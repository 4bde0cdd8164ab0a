/* Programs that end inside a coroutine; argv[1] picks the way. */
#include <stdio.h>
#include <string.h>

#include "krt_iso.h"
#include "krt_rts.h"

/* This array serves as the worker coroutine's workspace. */
static uint8_t workspace[32768] __attribute__((aligned(16)));
static COROUTINES_COROUTINE main_co, worker;

static void returns(void) {}

static void fails(void) {
  KRT_PROC_INP_F("Worker.Step", 5);
  /* The trap is raised inside the worker, which runs after the transfer. */
  KRT_TRAP_F(0);
}

int main(int argc, char **argv) {
  KRT_Startup(argc, argv);
  const char *mode = argc > 1 ? argv[1] : "";
  KRT_XHandler h;
  KRT_XInitHandler(&h);
  if (_setjmp(h.jump_buffer) == 0) {
    /* "return" runs a body that simply returns. Any other mode runs fails. */
    COROUTINES_NEWCOROUTINE(strcmp(mode, "return") == 0 ? returns : fails, workspace,
                            sizeof workspace, &worker, 0);
    COROUTINES_TRANSFER(&main_co, worker);
    KRT_XOFF();
  } else {
    /* Reaching this line means main's frame caught the worker's raise. */
    printf("caught in main: wrong\n");
  }
  KRT_XREMOVE();
  return 0;
}
