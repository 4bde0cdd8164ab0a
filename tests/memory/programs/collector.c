/* Programs that end after a collection in a given heap; argv[1] picks it. */
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "krt_rts.h"

typedef struct Node { struct Node *next; int32_t value; } Node;
static const uint32_t Node_offs[] = {0 + 4, 1};
static KRT_TD Node_td = {sizeof(Node), "Node", NULL, NULL, 0, 0, {&Node_td}, NULL, Node_offs,
                         NULL, NULL, NULL, &Node_td, KRT_TD_MAGIC};
static KRT_TD Bad_td;
static Node *first, *second;
static uint32_t Trace_offs[] = {0, 0, 1};
static KRT_ModuleDesc Trace_desc = {NULL, NULL, "Trace", Trace_offs, NULL, NULL, &Node_td};
static const uint32_t Empty_offs[] = {1};
static KRT_ModuleDesc Empty_desc = {NULL, NULL, "Empty", Empty_offs, NULL, NULL, NULL};

static Node *node(Node *next) {
  Node *n;
  KRT_NEW(&Node_td, (void **)&n, sizeof(Node), 0);
  n->next = next;
  return n;
}

int main(int argc, char **argv) {
  KRT_Startup(argc, argv);
  const char *mode = argc > 1 ? argv[1] : "";
  Trace_offs[0] = (uint32_t)&first;
  Trace_offs[1] = (uint32_t)&second;
  KRT_MODULE(&Empty_desc);
  KRT_MODULE(&Trace_desc);
  xrMM_GCAUTO = 0;
  first = node(node(NULL));
  second = first->next; /* reached through first already: no line */
  if (strcmp(mode, "trace") == 0) {
    xrMM_anchorTracing = 1;
    KRT_COLLECTOR_PROC();
    printf("first at %x\n", (unsigned)(uintptr_t)&first);
  } else if (strcmp(mode, "limit") == 0) {
    xrMM_FloatingHeaplimit = 1;
    KRT_COLLECTOR_PROC();
    printf("used %u busy %u limit %u\n", (unsigned)KRT_usedmem, (unsigned)KRT_busymem,
           (unsigned)KRT_maxmem);
  } else if (strcmp(mode, "109") == 0) {
    Bad_td = Node_td;
    Bad_td.magic = 0;
    ((KRT_ObjHeader *)second)[-1].td = &Bad_td;
    KRT_COLLECTOR_PROC();
  } else if (strcmp(mode, "114") == 0) {
    static uint32_t record_offs[] = {3, 0, 0, 1};
    static KRT_ModuleDesc Records_desc = {NULL, NULL, "Records", record_offs, NULL, NULL, NULL};
    Bad_td = Node_td;
    Bad_td.magic = 7;
    Bad_td.actual = &Bad_td;
    record_offs[1] = (uint32_t)&Bad_td;
    record_offs[2] = (uint32_t)&first;
    KRT_MODULE(&Records_desc);
    KRT_COLLECTOR_PROC();
  } else if (strcmp(mode, "148") == 0) {
    void *big;
    KRT_NEW(krt_td_null, &big, 100000, 1);
    Bad_td = Node_td;
    Bad_td.magic = 0;
    ((KRT_ObjHeader *)big)[-1].td = &Bad_td;
    KRT_COLLECTOR_PROC();
  } else if (strcmp(mode, "broken-header") == 0) {
    /* A stray write clears the size of a dead object in a normal block: the
     * walks of the block cannot go on past it. */
    void *dead;
    KRT_NEW(&Node_td, &dead, 40 * sizeof(Node), 0);
    ((KRT_ObjHeader *)dead)[-1].info &= ~(uint32_t)KRT_OBJ_SIZE_MASK;
    dead = NULL;
    dup2(1, 2); /* the report goes to the error stream */
    KRT_COLLECTOR_PROC();
    printf("not detected\n");
  }
  return 0;
}
