// Program start-up: the main coroutine, the exception sources, the program
// arguments and the program-end hook, in the order the library needs them.
#include <stdlib.h>
#include <string.h>

#include "krtSupport.h"
#include "krt_rts.h"

extern "C" {

// Set by the dynamic loader: the stack pointer at process entry, above every
// frame of the program.
extern void *__libc_stack_end;

static KRT_Coroutine main_coroutine;
static bool started = false;

KRT_Coroutine *KRT_MainCoroutine(void) { return &main_coroutine; }

void KRT_Startup(int argc, char **argv) {
  if (started) return;
  started = true;
  KRT_argc = argc;
  KRT_argv = argv;
  KRT_InitThreads();
  memset(&main_coroutine, 0, sizeof main_coroutine);
  main_coroutine.stack_base = __libc_stack_end;
  main_coroutine.next = &main_coroutine;
  KRT_SetCurrent(&main_coroutine);
  KRT_init_exceptions();
  krt::hook_program_end();
}

}  // extern "C"
