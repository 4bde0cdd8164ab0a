/* The demo program, written the way the compiler writes a program: module
 * body, procedures with history hooks, protected blocks with handler frames,
 * and calls of the run-time checks. */
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "krt_iso.h"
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

/* Two coroutines pass a value back and forth; the consumer raises on an odd
 * value and catches it in its own handler frame. */
static COROUTINES_COROUTINE main_co, producer, consumer;
static uint8_t producer_space[32768] __attribute__((aligned(16)));
static uint8_t consumer_space[32768] __attribute__((aligned(16)));
static int32_t item;

static void Demo_Producer(void) {
  KRT_PROC_INP_F("Demo.Producer", 120);
  for (item = 1; item <= 4; item++) COROUTINES_TRANSFER(&producer, consumer);
  COROUTINES_TRANSFER(&producer, main_co);
}

static void Demo_Consumer(void) {
  KRT_PROC_INP_F("Demo.Consumer", 130);
  for (;;) {
    KRT_XHandler h;
    KRT_XInitHandler(&h);
    if (_setjmp(h.jump_buffer) == 0) {
      KRT_hline = 134;
      if (item % 2 != 0) KRT_ASSERT_FC(item, "Demo.mod", 134);
      printf("  consumer got %d\n", (int)item);
      KRT_XOFF();
    } else {
      printf("  consumer caught its own exception: %s\n", h.source->message);
    }
    KRT_XREMOVE();
    COROUTINES_TRANSFER(&consumer, producer);
  }
}

static void Demo_Coroutines(void) {
  XPrs_BEGIN();
  COROUTINES_NEWCOROUTINE(Demo_Producer, producer_space, sizeof producer_space, &producer, 0);
  COROUTINES_NEWCOROUTINE(Demo_Consumer, consumer_space, sizeof consumer_space, &consumer, 0);
  COROUTINES_TRANSFER(&main_co, producer);
  printf("  back in the main coroutine\n");
}

/* Profiled procedures: the profile is printed when the program ends. */
static KRT_ProfileRec fib_profile = {"Demo.Fib", 0, 0, 0, NULL, 0};
static KRT_ProfileRec sum_profile = {"Demo.Sum", 0, 0, 0, NULL, 0};

static uint32_t Demo_Fib(uint32_t n) {
  uint32_t r;
  KRT_PROC_PRF_F("Demo.Fib", 140, &fib_profile);
  r = n < 2 ? n : Demo_Fib(n - 1) + Demo_Fib(n - 2);
  KRT_PROC_OUT_F();
  return r;
}

static void Demo_Sum(void) {
  volatile uint32_t total = 0;
  KRT_PROC_PRF_F("Demo.Sum", 150, &sum_profile);
  for (uint32_t i = 0; i < 30000000; i++) total += i;
  KRT_PROC_OUT_F();
}

/* 64-bit integers, long sets and complex numbers. */
static void Demo_Arithmetic(void) {
  KRT_INT64 a, b, sum, product;
  KRT_INTTO64(&a, 2000000000);
  KRT_CARDTO64(&b, 4000000000u);
  KRT_BOOLEAN overflow = KRT_ADD64(&sum, a.low, a.high, b.low, b.high);
  KRT_MUL64(&product, -123456789, 1000000u);
  printf("  2000000000 + 4000000000 = %lld (overflow %d)\n",
         (long long)((uint64_t)sum.high << 32 | sum.low), overflow);
  printf("  -123456789 * 1000000 = %lld\n", (long long)((uint64_t)product.high << 32 | product.low));

  uint32_t set[4] = {0}, rotated[4];
  KRT_LONGSET(set, 3, 5, 100);
  KRT_INCL(set, 97, 100);
  KRT_ROTL(rotated, set, 100, 10);
  printf("  {3..5, 97} rotated by 10 in SET OF [0..99]: {");
  for (uint32_t i = 0; i < 100; i++)
    if (KRT_INL(i, 100, rotated)) printf(" %u", (unsigned)i);
  printf(" }\n");

  KRT_COMPLEX z = {1.0f, 2.0f}, w = {3.0f, -1.0f};
  KRT_COMPLEX q = CPLX_DIV(z, w), p = KRT_EXPCI(z, 3);
  printf("  (1+2i)/(3-1i) = %g%+gi, (1+2i)^3 = %g%+gi\n", q.re, q.im, p.re, p.im);
}

/* Records on the collected heap, an open array, type guards, a finaliser
 * that runs at program end, and Modula-2 storage. */
typedef struct Node { struct Node *next; int32_t value; } Node;
static const uint32_t Node_offs[] = {0 + 4, 1};
static KRT_TD Demo_Node_td, Demo_Leaf_td;
static Node *Demo_kept, *Demo_list; /* globals: roots of the collector */
static uint32_t Demo_offs[] = {0, 0, 1}; /* their addresses, set at start */
static KRT_ModuleDesc Demo_desc = {NULL, NULL, "Demo", Demo_offs, NULL, NULL, &Demo_Node_td};

static void Demo_InitTypes(void) {
  KRT_TD node = {sizeof(Node), "Demo.Node", &Demo_desc, &Demo_Leaf_td, 0, 0,
                 {&Demo_Node_td}, NULL, Node_offs, NULL, NULL, NULL, &Demo_Node_td, KRT_TD_MAGIC};
  KRT_TD leaf = {sizeof(Node) + 4, "Demo.Leaf", &Demo_desc, NULL, 0, 1,
                 {&Demo_Node_td, &Demo_Leaf_td}, NULL, Node_offs, NULL, NULL, NULL,
                 &Demo_Leaf_td, KRT_TD_MAGIC};
  Demo_Node_td = node;
  Demo_Leaf_td = leaf;
  Demo_offs[0] = (uint32_t)(uintptr_t)&Demo_kept;
  Demo_offs[1] = (uint32_t)(uintptr_t)&Demo_list;
  KRT_MODULE(&Demo_desc);
}

static void Demo_Goodbye(void *obj) {
  printf("finaliser: node %d is finalised at program end\n", (int)((Node *)obj)->value);
}

static void Demo_Heap(void) {
  Node *list = NULL;
  for (int32_t i = 1; i <= 3; i++) {
    Node *n;
    KRT_NEW(i == 3 ? &Demo_Leaf_td : &Demo_Node_td, (void **)&n, i == 3 ? sizeof(Node) + 4 : sizeof(Node), 0);
    n->value = i * 10;
    n->next = list;
    list = n;
  }
  KRT_DESTRUCTOR(list, Demo_Goodbye);
  Demo_list = list; /* reachable to the end: finalised only when the program ends */
  printf("  list:");
  for (Node *n = list; n != NULL; n = n->next) printf(" %d", (int)n->value);
  printf("; %u objects, %u bytes in use\n", (unsigned)KRT_objects, (unsigned)KRT_usedmem);
  KRT_GUARDP_F(list, &Demo_Node_td);
  printf("  the first node is a Node and a Leaf: guard passes\n");

  const uint32_t lens[2] = {3, 4};
  uint32_t *matrix;
  KRT_NEW_OPEN(krt_td_null, (void **)&matrix, sizeof(double), lens, 2, 0);
  printf("  open array of %u x %u LONGREAL at %p\n", (unsigned)matrix[1], (unsigned)matrix[3],
         (void *)matrix[0]);

  char *buffer;
  KRT_ALLOCATE((void **)&buffer, 64);
  strcpy(buffer, "Modula-2 storage");
  printf("  %s: %u bytes in use, then ", buffer, (unsigned)KRT_usedmem);
  KRT_DEALLOCATE((void **)&buffer);
  printf("%u after DEALLOCATE\n", (unsigned)KRT_usedmem);
}

/* The collector: structures built and dropped, collections forced, a
 * finaliser run by a collection, a defragmenting cycle, the anchor trace. */

static void Demo_Stats(const char *when) {
  printf("  %-28s %6u objects %8u bytes used %8u bytes in blocks\n", when, (unsigned)KRT_objects,
         (unsigned)KRT_usedmem, (unsigned)KRT_busymem);
}

static void Demo_Dropped(void *obj) {
  printf("  finaliser: node %d was dropped and is finalised by the collection\n",
         (int)((Node *)obj)->value);
}

static Node *Demo_List(int32_t n) {
  Node *list = NULL;
  for (int32_t i = 0; i < n; i++) {
    Node *node;
    KRT_NEW(&Demo_Node_td, (void **)&node, sizeof(Node), 0);
    node->value = i;
    node->next = list;
    list = node;
  }
  return list;
}

static void Demo_Collector(void) {
  Demo_Stats("before:");
  Demo_kept = Demo_List(1000);
  Node *dropped = Demo_List(20000);
  KRT_DESTRUCTOR(dropped, Demo_Dropped);
  dropped = NULL;
  Demo_Stats("after building 21000 nodes:");
  xrMM_GCAUTO = 0; /* nothing on the stack is needed: no conservative scan */
  KRT_COLLECTOR_PROC();
  Demo_Stats("after a collection:");
  KRT_COLLECTOR_PROC();
  Demo_Stats("after the next one:");
  /* Thin the kept list out, so that its blocks are sparse, and compact. */
  for (Node *n = Demo_kept; n != NULL && n->next != NULL; n = n->next) n->next = n->next->next;
  KRT_COLLECTOR_PROC();
  Demo_Stats("after thinning the list:");
  xrMM_DoDefrag = 1;
  KRT_COLLECTOR_PROC();
  Demo_Stats("after a defragmenting cycle:");
  xrMM_anchorTracing = 1;
  KRT_COLLECTOR_PROC();
  xrMM_anchorTracing = 0;
  xrMM_GCAUTO = 1;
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
  printf("4. Two coroutines, one raising and catching in its own frame\n");
  KRT_hline = 108;
  Demo_Coroutines();
  printf("5. 64-bit integers, long sets, complex numbers\n");
  Demo_Arithmetic();
  printf("6. The object heap\n");
  KRT_hline = 114;
  Demo_Heap();
  printf("7. The collector\n");
  Demo_Collector();
  { void demo_localheap(void); demo_localheap(); }
  printf("8. Profiled procedures (the profile follows at program end)\n");
  KRT_hline = 110;
  printf("  Fib(29) = %u\n", (unsigned)Demo_Fib(29));
  Demo_Sum();
  { void demo_lib(void); demo_lib(); }
  { void demo_os(void); demo_os(); }
  { void demo_channels(void); demo_channels(); }
  KRT_PROC_OUT_F();
}

int main(int argc, char **argv) {
  KRT_Startup(argc, argv);
  Demo_InitTypes();
  Demo_BEGIN();
  return 0;
}
