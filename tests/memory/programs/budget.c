/* Programs that allocate under an allocation budget and report how the heap
 * grew: the most bytes of blocks the heap held (KRT_busymem at its highest,
 * which is just before a collection or at the end) and the number of
 * collections. argv[1] picks the load:
 *   trees T L     the budget (KRT_threshold) is T MiB; one open array of L
 *                 MiB of LONGREAL (0: none) and a long-lived tree stay
 *                 alive while trees worth 4 T MiB are built and dropped
 *   large T N M   the budget is T MiB; N objects of M MiB each, each
 *                 dropped at once
 *   unrenewed L   the threshold equals the heap limit, L MiB, so no cycle
 *                 renews the budget, which starts at 1 MiB; trees worth
 *                 4 L MiB are built and dropped
 * and it prints "collections=C peak=P" (P in bytes). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "krt_rts.h"

#define MIB (1u << 20)

typedef struct Node {
  struct Node *left, *right;
  int32_t payload[28]; /* 128 bytes with the header: one small slot */
} Node;
static const uint32_t Node_offs[] = {0 + 4, 4 + 4, 1};
static KRT_TD Node_td = {sizeof(Node), "Node", NULL, NULL, 0, 0, {&Node_td}, NULL, Node_offs,
                         NULL, NULL, NULL, &Node_td, KRT_TD_MAGIC};

/* The module's globals, the collector's roots: the long-lived tree and the
 * array. */
static void *roots[2];
static uint32_t Budget_offs[] = {2, 0, 0, 1};
static KRT_ModuleDesc Budget_desc = {NULL, NULL, "Budget", Budget_offs, NULL, NULL, &Node_td};

enum { TREE_DEPTH = 10, LONG_LIVED_DEPTH = 12 };
static const uint32_t TREE_BYTES = ((2u << TREE_DEPTH) - 1) * 128;

static KRT_PROC collector;
static uint32_t collections, peak;

static void note_peak(void) {
  if (KRT_busymem > peak) peak = KRT_busymem;
}

static void counting_collector(void) {
  note_peak();
  collections++;
  collector();
}

static Node *tree(int depth) {
  Node *n;
  KRT_NEW(&Node_td, (void **)&n, sizeof(Node), 0);
  if (depth > 0) {
    n->left = tree(depth - 1);
    n->right = tree(depth - 1);
  }
  return n;
}

static uint32_t churn(uint32_t bytes) {
  uint32_t built = 0;
  for (uint32_t done = 0; done < bytes; done += TREE_BYTES) built += tree(TREE_DEPTH) != NULL;
  return built;
}

static void budget(uint32_t bytes) {
  KRT_threshold = bytes;
  xrMM_GCTHRESCNT = bytes;
}

int main(int argc, char **argv) {
  KRT_Startup(argc, argv);
  Budget_offs[1] = (uint32_t)&roots[1];
  Budget_offs[2] = (uint32_t)&roots[0];
  KRT_MODULE(&Budget_desc);
  collector = xrMM_COLLECTOR;
  xrMM_COLLECTOR = counting_collector;
  const char *mode = argc > 1 ? argv[1] : "";
  if (strcmp(mode, "trees") == 0 && argc == 4) {
    const uint32_t t = (uint32_t)atoi(argv[2]) * MIB, large = (uint32_t)atoi(argv[3]) * MIB;
    budget(t);
    roots[0] = tree(LONG_LIVED_DEPTH);
    if (large != 0) {
      const uint32_t length = large / 8;
      KRT_NEW_OPEN(krt_td_null, &roots[1], 8, &length, 1, 0);
    }
    churn(4 * t);
  } else if (strcmp(mode, "large") == 0 && argc == 5) {
    budget((uint32_t)atoi(argv[2]) * MIB);
    const int n = atoi(argv[3]);
    const uint32_t size = (uint32_t)atoi(argv[4]) * MIB;
    for (int i = 0; i < n; i++) {
      void *p;
      KRT_NEW(krt_td_null, &p, size, 0);
    }
  } else if (strcmp(mode, "unrenewed") == 0 && argc == 3) {
    const uint32_t limit = (uint32_t)atoi(argv[2]) * MIB;
    KRT_maxmem = KRT_threshold = limit;
    xrMM_GCTHRESCNT = MIB;
    churn(4 * limit);
  } else {
    printf("unknown load\n");
    return 2;
  }
  note_peak();
  printf("collections=%u peak=%u\n", (unsigned)collections, (unsigned)peak);
  return 0;
}
