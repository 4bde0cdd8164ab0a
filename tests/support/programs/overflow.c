/* Stacks that run past their end; argv[1] picks whose and how. */
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#include "krt_iso.h"
#include "krt_rts.h"

static COROUTINES_COROUTINE main_co, worker;
static const uint32_t Empty_offs[] = {1};
static KRT_ModuleDesc Empty_desc = {NULL, NULL, "Empty", Empty_offs, NULL, NULL, NULL};

/* Room for a protected page below the stack. */
static uint8_t large_workspace[65536] __attribute__((aligned(16)));

/* The smallest workspace, with room around it that an overrun may spoil. */
#define SMALL_SIZE COROUTINES_MIN_WORKSPACE
static uint8_t small_area[4096 + SMALL_SIZE + 64] __attribute__((aligned(16)));
static uint8_t *const small_workspace = small_area + 4096;

static volatile int forever = 1;

/* Calls itself until the stack ends; the work after the call keeps it from
 * becoming a loop. */
static int recurse(int n) {
  volatile char frame[256];
  frame[0] = (char)n;
  if (!forever) return 0;
  return recurse(n + 1) + frame[0];
}

/* A trap raised with an armed frame still linked: a stack overflow must not
 * reach it. */
static void recurse_under_a_frame(void) {
  KRT_XHandler h;
  KRT_XInitHandler(&h);
  if (_setjmp(h.jump_buffer) == 0) {
    recurse(0);
    KRT_XOFF();
  } else {
    printf("caught: wrong\n");
  }
  KRT_XREMOVE();
}

static void deep_body(void) {
  KRT_PROC_INP_F("Deep.Body", 5);
  KRT_hline = 7;
  recurse_under_a_frame();
}

/* Uses 4 KiB of stack, twice what the smallest workspace holds. */
static void overrun(void) {
  volatile char big[4096];
  for (size_t i = 0; i < sizeof big; i++) big[i] = 1;
}

/* The overrun is found at its transfer, and trap 22 raised in it. What the
 * handler finds is printed by main: the small stack has no room for the
 * formatted output. */
static int32_t caught_number = -1;
static char caught_message[64];
static int16_t caught_depth = -1;

static void small_body(void) {
  KRT_PROC_INP_F("Small.Body", 20);
  for (;;) {
    KRT_XHandler h;
    KRT_XInitHandler(&h);
    if (_setjmp(h.jump_buffer) == 0) {
      overrun();
      COROUTINES_TRANSFER(&worker, main_co);
      KRT_XOFF();
    } else {
      caught_number = h.source->number;
      memcpy(caught_message, h.source->message, sizeof caught_message - 1);
      caught_depth = KRT_GetCurrent()->history_depth;
    }
    KRT_XREMOVE();
    COROUTINES_TRANSFER(&worker, main_co);
  }
}

static void returning_body(void) {
  for (;;) COROUTINES_TRANSFER(&worker, main_co);
}

/* The bytes of [from, to), read as the collector reads stacks. */
#if defined(__SANITIZE_ADDRESS__)
__attribute__((no_sanitize_address))
#endif
static void copy_bytes(uint8_t *dest, const uint8_t *from, const uint8_t *to) {
  while (from < to) *dest++ = *from++;
}

enum { SPARE = 2048, CALLS = 1024 };
static uint8_t before[SPARE], after[SPARE];
static int tick_kept_the_stack = -1;

/* A clock tick taken in a coroutine: the stack below the stack pointer,
 * beyond what the calls here use, must stay as it was. */
static __attribute__((noinline)) void tick_here(void) {
  const uint8_t *sp = __builtin_frame_address(0);
  const uint8_t *below = sp - CALLS;
  copy_bytes(before, below - SPARE, below);
  raise(SIGPROF);
  copy_bytes(after, below - SPARE, below);
  tick_kept_the_stack = memcmp(before, after, SPARE) == 0;
}

static KRT_ProfileRec tick_rec = {"Tick.Main", 0, 0, 0, NULL, 0};

static void ticking_body(void) {
  tick_here();
  COROUTINES_TRANSFER(&worker, main_co);
}

/* A SIGSEGV handler of the program's own, installed before the start-up. */
static void own_handler(int sig) {
  (void)sig;
  static const char text[] = "the program's own handler\n";
  write(1, text, sizeof text - 1);
  _exit(3);
}

int main(int argc, char **argv) {
  const char *mode = argc > 1 ? argv[1] : "";
  if (strcmp(mode, "own") == 0) signal(SIGSEGV, own_handler);
  KRT_Startup(argc, argv);
  setvbuf(stdout, NULL, _IOLBF, 0);
  if (strcmp(mode, "main") == 0) {
    KRT_PROC_INP_F("Main", 10);
    KRT_hline = 12;
    recurse_under_a_frame();
  } else if (strcmp(mode, "coroutine") == 0) {
    COROUTINES_NEWCOROUTINE(deep_body, large_workspace, sizeof large_workspace, &worker, 0);
    COROUTINES_TRANSFER(&main_co, worker);
  } else if (strcmp(mode, "small") == 0) {
    COROUTINES_NEWCOROUTINE(small_body, small_workspace, SMALL_SIZE, &worker, 0);
    COROUTINES_TRANSFER(&main_co, worker);
    printf("caught in the coroutine: #%d %s, depth %d\n", (int)caught_number, caught_message,
           (int)caught_depth);
    /* Set again: the next overrun is found too. */
    caught_number = -1;
    COROUTINES_TRANSFER(&main_co, worker);
    printf("caught again: #%d\n", (int)caught_number);
  } else if (strcmp(mode, "collect") == 0) {
    /* A stray write over the bottom of a suspended coroutine's workspace. */
    KRT_MODULE(&Empty_desc);
    COROUTINES_NEWCOROUTINE(returning_body, small_workspace, SMALL_SIZE, &worker, 0);
    COROUTINES_TRANSFER(&main_co, worker);
    printf("coroutine at %p\n", (void *)worker);
    memset(small_workspace, 0, 16);
    KRT_COLLECTOR_PROC();
    printf("collected: wrong\n");
  } else if (strcmp(mode, "tick") == 0) {
    KRT_PROC_PRF_F("Tick.Main", 40, &tick_rec);
    COROUTINES_NEWCOROUTINE(ticking_body, large_workspace, sizeof large_workspace, &worker, 0);
    COROUTINES_TRANSFER(&main_co, worker);
    printf("the tick %s\n", tick_kept_the_stack == 1 ? "left the stack alone"
                                                    : "wrote below the stack pointer");
    /* Ends without the profile, whose counts depend on the clock. */
    _exit(0);
  } else if (strcmp(mode, "segv") == 0 || strcmp(mode, "own") == 0) {
    /* A fault that is no stack's overflow stays the program's, core dump
     * and all; none is written here. */
    const struct rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    volatile int *volatile nowhere = (int *)16;
    *nowhere = 1;
  }
  return 0;
}
