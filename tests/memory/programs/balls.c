/* Page-protected blocks: reserves four blocks of 16384 bytes, probes block 1
 * with writes through a SIGSEGV handler before, during and after its use,
 * and counts the mapped pages before and after the range is given back. */
#include <errno.h>
#include <setjmp.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>

#include "krt_memory.h"
#include "krt_services.h"

enum { BLOCKS = 4, BLOCK = 16384, PAGE = 4096 };

static sigjmp_buf probe_env;

static void on_fault(int sig) {
  (void)sig;
  siglongjmp(probe_env, 1);
}

/* "fault" when writing a byte at p faults, else "ok" (and p holds it). */
static const char *probe(char *p) {
  if (sigsetjmp(probe_env, 1) != 0) return "fault";
  *(volatile char *)p = 0x5a;
  return *(volatile char *)p == 0x5a ? "ok" : "lost";
}

/* Pages of the range that are mapped: msync fails with ENOMEM on the others. */
static int mapped_pages(char *base) {
  int n = 0;
  for (int i = 0; i < BLOCKS * BLOCK / PAGE; i++) {
    if (msync(base + i * PAGE, PAGE, MS_ASYNC) == 0) n++;
    else if (errno != ENOMEM) printf("msync: unexpected error %d\n", errno);
  }
  return n;
}

int main(int argc, char **argv) {
  KRT_Startup(argc, argv);
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = on_fault;
  sigemptyset(&action.sa_mask);
  sigaction(SIGSEGV, &action, NULL);

  char *base = KRT_initBalls(BLOCKS, BLOCK);
  if (base == NULL) {
    printf("initBalls: NIL\n");
    return 1;
  }
  char *block = base + BLOCK;
  printf("aligned: %s\n", ((uintptr_t)base % PAGE) == 0 ? "yes" : "no");
  printf("before alloc: %s %s\n", probe(block), probe(block + BLOCK - 1));
  printf("alloc returns the block: %s\n", KRT_allocBlock(block) == block ? "yes" : "no");
  printf("after alloc: %s %s\n", probe(block), probe(block + BLOCK - 1));
  printf("neighbours: %s %s %s %s\n", probe(base), probe(block - 1), probe(block + BLOCK),
         probe(base + 3 * BLOCK));
  KRT_freeBlock(block);
  printf("after free: %s %s\n", probe(block), probe(block + BLOCK - 1));
  printf("mapped before freeAll: %d\n", mapped_pages(base));
  KRT_freeAll();
  printf("mapped after freeAll: %d\n", mapped_pages(base));
  KRT_freeAll(); /* nothing left to give back */
  return 0;
}
