/* Page-protected blocks: reserves four blocks of 16384 bytes, probes block 1
 * with writes through a SIGSEGV handler before, during and after its use,
 * and counts the pages still held before and after the range is given back. */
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

/* Pages of the range still held: a new mapping asked for at a page's address
 * lands there only when nothing holds that page. (This asks what a program
 * can observe; a user-mode emulator keeps the host pages of its own, so the
 * host's view of them says nothing.) */
static int held_pages(char *base) {
  int n = 0;
  for (int i = 0; i < BLOCKS * BLOCK / PAGE; i++) {
    char *page = base + i * PAGE;
    void *p = mmap(page, PAGE, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
      printf("mmap: unexpected error %d\n", errno);
      continue;
    }
    if (p != page) n++;
    munmap(p, PAGE);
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
  printf("held before freeAll: %d\n", held_pages(base));
  KRT_freeAll();
  printf("held after freeAll: %d\n", held_pages(base));
  KRT_freeAll(); /* nothing left to give back */
  return 0;
}
