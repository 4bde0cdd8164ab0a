/* Programs that end with the heap in a given state; argv[1] picks it. */
#include <stdio.h>
#include <string.h>

#include "krt_rts.h"

static const uint32_t no_pointers[1] = {1};
static KRT_TD Item = {8, "Item", NULL, NULL, 0, 0, {&Item}, NULL, no_pointers,
                      NULL, NULL, NULL, &Item, KRT_TD_MAGIC};
static KRT_ModuleDesc Demo_desc = {NULL, NULL, "Heap", no_pointers, NULL, NULL, &Item};

/* Reads the int32 the item holds in its first four bytes; for the value 2 it prints "and raise"
   and then calls KRT_TRAP_F, so item 2's finaliser is the one that raises. */
static void finalise(void *obj) {
  int32_t n = *(int32_t *)obj;
  printf("finalise %d%s\n", (int)n, n == 2 ? " and raise" : "");
  if (n == 2) KRT_TRAP_F(5);
}

/* Items 1, 2, 3 get finalisers in that order, item 1 twice; item 2's
 * finaliser raises. */
static void finalisers(void) {
  static void *items[3];
  for (int i = 0; i < 3; i++) {
    KRT_NEW(&Item, &items[i], 8, 0);
    *(int32_t *)items[i] = i + 1;
  }
  KRT_DESTRUCTOR(items[0], finalise);
  KRT_DESTRUCTOR(items[0], finalise);
  KRT_DESTRUCTOR(items[1], finalise);
  KRT_DESTRUCTOR(items[2], finalise);
  printf("body done\n");
}

static void exhaust(void) {
  void *p;
  /* With the floating limit at zero and KRT_maxmem at 4u << 20 (4 MiB), the 8u << 20 (8 MiB)
     request is larger than the maximum; the message below is printed only when ALLOCATE leaves p
     NULL. */
  xrMM_FloatingHeaplimit = 0;
  KRT_maxmem = 4u << 20;
  KRT_ALLOCATE(&p, 8u << 20);
  if (p == NULL) printf("ALLOCATE answers NIL\n");
  /* The loop has no exit, so the program can only end from within KRT_NEW. */
  for (;;) KRT_NEW(&Item, &p, 1000, 1);
}

int main(int argc, char **argv) {
  KRT_Startup(argc, argv);
  KRT_MODULE(&Demo_desc);
  const char *mode = argc > 1 ? argv[1] : "";
  if (strcmp(mode, "finalisers") == 0) finalisers();
  if (strcmp(mode, "exhaust") == 0) exhaust();
  return 0;
}
