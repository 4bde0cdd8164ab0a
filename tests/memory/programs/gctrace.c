/* Collections with a known allocation pattern, for the collector trace
 * (KRT_GCTRACE). Standard error goes to standard output and every line is
 * written at once, so the trace lines fall between the program's own lines
 * in the order things happened. argv[1] picks the run:
 *   counters  explicit collections; around each the program prints the
 *             counters before ("before used=U objects=O") and after ("after
 *             used=U objects=O blocks=B busy=Y limit=L"): plain, with
 *             garbage of every size, with defragmentation, with a finaliser
 *   causes    collections that allocation over the budget, the heap limit
 *             and a local heap start, each after an explicit one */
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "krt_rts.h"

typedef struct Node { struct Node *next; int32_t value; } Node;
static const uint32_t Node_offs[] = {0 + 4, 1};
static KRT_TD Node_td = {sizeof(Node), "Node", NULL, NULL, 0, 0, {&Node_td}, NULL, Node_offs,
                         NULL, NULL, NULL, &Node_td, KRT_TD_MAGIC};
static Node *kept;
static uint32_t Trace_offs[] = {0, 1};
static KRT_ModuleDesc Trace_desc = {NULL, NULL, "GcTrace", Trace_offs, NULL, NULL, &Node_td};

static Node *node(Node *next, uint32_t size) {
  Node *n;
  KRT_NEW(&Node_td, (void **)&n, size, 0);
  n->next = next;
  return n;
}

/* `count` objects of `size` bytes, either on the kept list or dropped. */
static void allocate(int count, uint32_t size, int keep) {
  for (int i = 0; i < count; i++) {
    Node *n = node(keep ? kept : NULL, size);
    if (keep) kept = n;
  }
}

static unsigned blocks(void) {
  unsigned count = 0;
  for (int c = 0; c < xrMM_CLASSES; c++) {
    for (xrMM_Block *b = xrMM_f_blocks[c].next; b != &xrMM_f_blocks[c]; b = b->next) count++;
    for (xrMM_Block *b = xrMM_b_blocks[c].next; b != &xrMM_b_blocks[c]; b = b->next) count++;
  }
  return count;
}

static void collect(const char *what) {
  printf("%s\nbefore used=%u objects=%u\n", what, (unsigned)KRT_usedmem, (unsigned)KRT_objects);
  KRT_COLLECTOR_PROC();
  printf("after used=%u objects=%u blocks=%u busy=%u limit=%u\n", (unsigned)KRT_usedmem,
         (unsigned)KRT_objects, blocks(), (unsigned)KRT_busymem, (unsigned)KRT_maxmem);
}

static void finalise(void *obj) { (void)obj; }

static void counters(void) {
  xrMM_GCAUTO = 0; /* no stack scan: what is dropped is garbage */
  allocate(100, sizeof(Node), 1);
  allocate(50, sizeof(Node), 0);
  collect("small");
  allocate(10, 1000, 1);
  allocate(20, 1000, 0);
  allocate(3, 100000, 0);
  collect("every size");
  for (Node *n = kept; n != NULL && n->next != NULL; n = n->next) n->next = n->next->next;
  xrMM_DoDefrag = 1;
  collect("defragmentation");
  Node *doomed = node(NULL, sizeof(Node));
  KRT_DESTRUCTOR(doomed, finalise);
  doomed = NULL;
  collect("finaliser");
  collect("nothing to free");
}

static void causes(void) {
  collect("explicit");
  printf("budget\n");
  xrMM_GCTHRESCNT = 4096;
  allocate(1000, sizeof(Node), 0);
  collect("explicit");
  /* The limit is reached: a collection first, then the floating limit
   * makes room. */
  printf("limit\n");
  xrMM_FloatingHeaplimit = 1;
  KRT_maxmem = KRT_busymem;
  allocate(1, 100000, 0);
  xrMM_FloatingHeaplimit = 0;
  collect("explicit");
  /* No block for a local heap within the limit, and no garbage to make
   * room (a collection without the stack scan took it): two collections,
   * the second with defragmentation, and no heap. */
  kept = node(NULL, sizeof(Node));
  xrMM_GCAUTO = 0;
  collect("explicit");
  xrMM_GCAUTO = 1;
  printf("local heap\n");
  KRT_maxmem = KRT_busymem;
  LocalHeap_Heap heap;
  LocalHeap_Create(&heap);
  printf("local heap %s\n", heap == NULL ? "none" : "made");
}

int main(int argc, char **argv) {
  dup2(1, 2);
  setvbuf(stdout, NULL, _IOLBF, 0);
  KRT_Startup(argc, argv);
  const char *mode = argc > 1 ? argv[1] : "";
  Trace_offs[0] = (uint32_t)&kept;
  KRT_MODULE(&Trace_desc);
  LocalHeap_BEGIN();
  if (strcmp(mode, "counters") == 0) counters();
  else if (strcmp(mode, "causes") == 0) causes();
  printf("end\n");
  return 0;
}
