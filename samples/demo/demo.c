/* The demo program, written the way the compiler writes a program: module
 * body, procedures with history hooks, protected blocks with handler frames,
 * and calls of the run-time checks. */
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "krt_rts.h"

enum { TABLE_LEN = 5 };
static int32_t table[TABLE_LEN];

/* PROCEDURE Fill(count: CARDINAL); fills table[0..count-1] with squares. */
static void Demo_Fill(uint32_t count) {
  KRT_PROC_INP_F("Demo.Fill", 20);
  for (uint32_t i = 0; i < count; i++) {
    KRT_hline = 22;
    table[KRT_CHKINXL_F(i, TABLE_LEN)] = (int32_t)(i * i);
  }
  KRT_PROC_OUT_F();
}

/* Protected block: the first attempt overruns the table; the handler
 * shrinks the count and retries. */
static void Demo_FillProtected(void) {
  KRT_XHandler h;
  volatile uint32_t count = 8;
  KRT_PROC_INP_F("Demo.FillProtected", 30);
  KRT_XInitHandler(&h);
  switch (_setjmp(h.jump_buffer)) {
    case 0:
    case 1:
      KRT_hline = 33;
      printf("  filling %u elements of a table of %d\n", (unsigned)count, TABLE_LEN);
      Demo_Fill(count);
      printf("  done: table = %d %d %d %d %d\n", table[0], table[1], table[2], table[3], table[4]);
      KRT_XOFF();
      break;
    case 2:
      printf("  caught exception #%d: %s\n", (int)h.source->number, h.source->message);
      printf("  retrying with %d elements\n", TABLE_LEN);
      count = TABLE_LEN;
      KRT_XRETRY();
  }
  KRT_XREMOVE();
  KRT_PROC_OUT_F();
}

/* A failed check: INC of a variable of the subrange [1..10], with a handler
 * that reports and goes on. */
static void Demo_Counter(void) {
  KRT_XHandler h;
  static int32_t counter = 9;
  KRT_PROC_INP_F("Demo.Counter", 50);
  KRT_XInitHandler(&h);
  if (_setjmp(h.jump_buffer) == 0) {
    for (;;) {
      KRT_hline = 53;
      KRT_INC(&counter, 1, 1, 10);
      printf("  INC(counter) -> %d\n", (int)counter);
    }
  } else {
    printf("  caught exception #%d: %s; counter stays %d\n", (int)h.source->number,
           h.source->message, (int)counter);
  }
  KRT_XREMOVE();
  KRT_PROC_OUT_F();
}

/* Three procedures deep, a NIL pointer is dereferenced with no handler. */
static void Demo_Lookup(int32_t *node) {
  KRT_PROC_INP_F("Demo.Lookup", 70);
  KRT_hline = 72;
  printf("%d\n", *(int32_t *)KRT_CHKNIL_F(node));
  KRT_PROC_OUT_F();
}

static void Demo_Search(void) {
  KRT_PROC_INP_F("Demo.Search", 80);
  KRT_hline = 83;
  Demo_Lookup(NULL);
  KRT_PROC_OUT_F();
}

static void Demo_Unhandled(void) {
  fflush(stdout);
  pid_t child = fork();
  if (child == 0) {
    Demo_Search();
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  printf("  (that program ended with status %d)\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

/* The module body. */
static void Demo_BEGIN(void) {
  KRT_PROC_INP_F("Demo", 100);
  printf("1. A protected block catches a trap and retries\n");
  KRT_hline = 102;
  Demo_FillProtected();
  printf("2. A failed run-time check\n");
  KRT_hline = 104;
  Demo_Counter();
  printf("3. An exception that nothing catches, in a program of its own\n");
  KRT_hline = 106;
  Demo_Unhandled();
  KRT_PROC_OUT_F();
}

int main(int argc, char **argv) {
  KRT_Startup(argc, argv);
  Demo_BEGIN();
  return 0;
}
