/* A program that stops where the debugger has something to show: in a
 * second coroutine, inside a protected block nested in the handler of an
 * outer one that caught a trap, below profiled and historied procedures,
 * with objects of two named types on the heap (small ones, and arrays of
 * one of them in a normal block and in a block of its own). Before it calls
 * gdb_stops_here, where the debugger stops, it prints what it knows about
 * itself, in the formats of the debugger's commands, between "== name"
 * lines: the history as the library prints it, the handler frames, the
 * ring of coroutines, the heap's counters, the lines of its own types,
 * the view of one object and how its pointer prints. With the argument
 * "abort" it ends there with SIGABRT instead, for the debugger to read its
 * core file. Written as generated code would be. */
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "krt_iso.h"
#include "krt_rts.h"

/* ---- Two modules with a record type each ---- */
typedef struct Node { struct Node *next; int32_t value; } Node;
typedef struct Circle { int32_t x, y, r; Node *label; } Circle;

static const uint32_t Node_offs[] = {0 + 4, 1};
static const uint32_t Circle_offs[] = {12 + 4, 1};
static KRT_TD Lists_Node_td, Shapes_Circle_td;

Node *Lists_head;                  /* roots of the collector */
Circle *Shapes_few[3], *Shapes_some, *Shapes_many;
static uint32_t Lists_offs[] = {0, 1};
static uint32_t Shapes_offs[] = {0, 0, 0, 0, 0, 1};
static KRT_ModuleDesc Lists_desc = {NULL, NULL, "Lists", Lists_offs, NULL, NULL, &Lists_Node_td};
static KRT_ModuleDesc Shapes_desc = {NULL, NULL, "Shapes", Shapes_offs, NULL, NULL, &Shapes_Circle_td};

static void init_types(void) {
  KRT_TD node = {sizeof(Node), "Lists.Node", &Lists_desc, NULL, 0, 0, {&Lists_Node_td}, NULL,
                 Node_offs, NULL, NULL, NULL, &Lists_Node_td, KRT_TD_MAGIC};
  KRT_TD circle = {sizeof(Circle), "Shapes.Circle", &Shapes_desc, NULL, 0, 0, {&Shapes_Circle_td},
                   NULL, Circle_offs, NULL, NULL, NULL, &Shapes_Circle_td, KRT_TD_MAGIC};
  Lists_Node_td = node;
  Shapes_Circle_td = circle;
  Lists_offs[0] = (uint32_t)(uintptr_t)&Lists_head;
  for (int i = 0; i < 3; i++) Shapes_offs[i] = (uint32_t)(uintptr_t)&Shapes_few[i];
  Shapes_offs[3] = (uint32_t)(uintptr_t)&Shapes_some;
  Shapes_offs[4] = (uint32_t)(uintptr_t)&Shapes_many;
  KRT_MODULE(&Lists_desc);
  KRT_MODULE(&Shapes_desc);
}

/* What the program allocated of each type: objects and their bytes with
 * headers, as the allocator rounds them. */
static uint32_t nodes, node_bytes, circles, circle_bytes;
static uint32_t total_of(uint32_t size) { return (size + 8 + 7) & ~7u; }

/* Small objects (slots), an array in a normal block, one in a large block. */
enum { NODES = 5, SOME = 20, MANY = 1100 };

/* Garbage of a third type, between the objects that stay: after the
 * collection that build() ends with, the blocks have free slots and free
 * runs among the live objects. (What of it survives on the strength of a
 * stale word on a stack is the collector's business: the test counts only
 * the two types above, and the totals.) */
static KRT_TD Junk_td;
static const uint32_t no_pointers[] = {1};

static void junk(uint32_t size) {
  void *p;
  KRT_NEW(&Junk_td, &p, size, 0);
}

static void build(void) {
  KRT_TD j = {8, "Junk.Item", NULL, NULL, 0, 0, {&Junk_td}, NULL, no_pointers, NULL, NULL, NULL,
              &Junk_td, KRT_TD_MAGIC};
  Junk_td = j;
  for (int32_t i = 1; i <= NODES; i++) {
    junk(8);
    Node *n;
    KRT_NEW(&Lists_Node_td, (void **)&n, sizeof(Node), 0);
    n->value = i;
    n->next = Lists_head;
    Lists_head = n;
    nodes++;
    node_bytes += total_of(sizeof(Node));
  }
  for (int i = 0; i < 3; i++) {
    KRT_NEW(&Shapes_Circle_td, (void **)&Shapes_few[i], sizeof(Circle), 0);
    Shapes_few[i]->r = 10 * (i + 1);
    Shapes_few[i]->label = Lists_head;
    circles++;
    circle_bytes += total_of(sizeof(Circle));
  }
  KRT_NEW(&Shapes_Circle_td, (void **)&Shapes_many, MANY * sizeof(Circle), 0);
  circles++;
  circle_bytes += total_of(MANY * sizeof(Circle));
  junk(400);
  KRT_NEW(&Shapes_Circle_td, (void **)&Shapes_some, SOME * sizeof(Circle), 0);
  circles++;
  circle_bytes += total_of(SOME * sizeof(Circle));
  junk(400);
  KRT_COLLECTOR_PROC();
}

/* ---- What the program knows of itself, in the debugger's formats ---- */
static int handler_count(KRT_Coroutine *co) {
  int n = 0;
  for (KRT_XHandler *h = co->handler_head; h != NULL; h = h->next) n++;
  return n;
}

static const char *const states[] = {"armed", "raised", "off", "on"};

static void print_source(const KRT_XSource *s) {
  if (s == NULL) {
    printf("-\n");
    return;
  }
  printf("0x%08x%s #%u", (unsigned)(uintptr_t)s,
         s == KRT_rtsSource ? " (traps)" : s == KRT_assertSrc ? " (assertions)" : "",
         (unsigned)s->number);
  printf(s->message[0] ? ": %.1024s\n" : "\n", s->message);
}

static COROUTINES_COROUTINE main_co, worker;
static void Worker_Run(void);

static const char *body_name(KRT_PROC body) {
  if (body == NULL) return "-";
  if (body == Worker_Run) return "Worker_Run";
  return "?"; /* the library's own: any name */
}

static void print_words(const uint32_t *w, uint32_t n, uint32_t shown) {
  for (uint32_t i = 0; i < shown; i += 4) {
    printf("  +%-4u", (unsigned)(4 * i));
    for (uint32_t j = i; j < i + 4 && j < shown; j++) printf(" 0x%08x", (unsigned)w[j]);
    printf("\n");
  }
  (void)n;
}

static void report(void) {
  KRT_Coroutine *co = KRT_GetCurrent();
  int16_t depth;
  printf("== history\n");
  fflush(stdout);
  KRT_HIS_SAVE(&depth); /* the report empties the history: it is put back */
  KRT_show_history();
  KRT_HIS_RESTORE(depth);

  /* The main coroutine's, as the library would print it there. */
  printf("== main history\n");
  for (int d = main_co->history_depth - 1; d >= 0; d--)
    printf("%-18.18s %4d\n", main_co->history[d].name, main_co->history[d].line);

  printf("== handlers\n");
  int i = 0;
  for (KRT_XHandler *h = co->handler_head; h != NULL; h = h->next, i++) {
    printf("#%-2d 0x%08x  %-6s  depth %-4d  source ", i, (unsigned)(uintptr_t)h, states[h->state],
           h->saved_depth);
    print_source(h->source);
  }

  printf("== coroutines\n");
  printf("  record      stack base  saved sp    handlers  depth  body\n");
  KRT_Coroutine *c = co;
  do {
    char sp[16];
    if (c == co) strcpy(sp, "running");
    else if (c->stack_end == NULL) strcpy(sp, "-");
    else sprintf(sp, "0x%08x", (unsigned)(uintptr_t)c->stack_end);
    printf("%s 0x%08x  0x%08x  %-10s  %8d  %5d  %s\n", c == co ? "*" : " ", (unsigned)(uintptr_t)c,
           (unsigned)(uintptr_t)c->stack_base, sp, handler_count(c), c->history_depth,
           body_name(c->body));
    c = c->next;
  } while (c != co);

  printf("== counters\n");
  printf("counters:\n");
#define COUNTER(name) printf("  %-16s %10u\n", #name, (unsigned)name)
  COUNTER(KRT_usedmem);
  COUNTER(KRT_objects);
  COUNTER(KRT_busymem);
  COUNTER(KRT_maxmem);
  COUNTER(KRT_threshold);
  COUNTER(xrMM_GCTHRESCNT);
  COUNTER(KRT_smallbusy);
  COUNTER(KRT_smallused);
  COUNTER(KRT_normalbusy);
  COUNTER(KRT_normalused);
  COUNTER(KRT_largebusy);
  COUNTER(KRT_busylheap);
  COUNTER(KRT_usedlheap);
  printf("== types\n");
  printf("  %-16s %7u %10u  %s\n", "", (unsigned)nodes, (unsigned)node_bytes, "Lists.Node");
  printf("  %-16s %7u %10u  %s\n", "", (unsigned)circles, (unsigned)circle_bytes, "Shapes.Circle");
  printf("  %-16s %7u %10u\n", "total", (unsigned)KRT_objects, (unsigned)KRT_usedmem);

  /* The first node: a small object, no flags, two data words. */
  const uint32_t *w = (const uint32_t *)Lists_head;
  const uint32_t size = total_of(sizeof(Node)), words = (size - 8) / 4;
  printf("== object\n");
  printf("object 0x%08x: Lists.Node, %u bytes with its header\n", (unsigned)(uintptr_t)w,
         (unsigned)size);
  printf("  descriptor 0x%08x: records of %u bytes, module Lists\n",
         (unsigned)(uintptr_t)&Lists_Node_td, (unsigned)sizeof(Node));
  print_words(w, words, words);
  printf("== print\n");
  printf("$1 = 0x%08x <Lists.Node, %u bytes:", (unsigned)(uintptr_t)w, (unsigned)size);
  for (uint32_t j = 0; j < words; j++) printf(" 0x%08x", (unsigned)w[j]);
  printf(">\n== end\n");
  fflush(stdout);
}

/* Where the debugger stops. */
__attribute__((noinline)) void gdb_stops_here(void) { __asm__ volatile(""); }

/* ---- The second coroutine ---- */
#define PROFILE_REC(name) {name, 0, 0, 0, NULL, 0}
static KRT_ProfileRec run_rec = PROFILE_REC("Worker.Run"), outer_rec = PROFILE_REC("Worker.Outer"),
                      inner_rec = PROFILE_REC("Worker.Inner");

static int abort_there;

static void Worker_Stop(void) {
  KRT_PROC_INP_F("Worker.Stop", 60);
  KRT_hline = 62;
  report();
  if (abort_there) abort();
  gdb_stops_here();
  KRT_PROC_OUT_F();
}

static void Worker_Fail(void) {
  KRT_PROC_INP_F("Worker.Fail", 40);
  KRT_hline = 41;
  KRT_TRAP_F(KRT_TRAP_invalidLocation);
}

/* Called from the outer block's handler: the outer frame holds the trap. */
static void Worker_Inner(void) {
  KRT_PROC_PRF_F("Worker.Inner", 50, &inner_rec);
  KRT_XHandler h;
  KRT_XInitHandler(&h);
  if (_setjmp(h.jump_buffer) == 0) {
    KRT_hline = 53;
    Worker_Stop();
    KRT_XOFF();
  }
  KRT_XREMOVE();
  KRT_PROC_OUT_F();
}

static void Worker_Outer(void) {
  KRT_PROC_PRF_F("Worker.Outer", 30, &outer_rec);
  KRT_XHandler h;
  KRT_XInitHandler(&h);
  if (_setjmp(h.jump_buffer) == 0) {
    KRT_hline = 32;
    Worker_Fail();
    KRT_XOFF();
  } else {
    KRT_hline = 35;
    Worker_Inner();
  }
  KRT_XREMOVE();
  KRT_PROC_OUT_F();
}

static void Worker_Run(void) {
  KRT_PROC_PRF_F("Worker.Run", 20, &run_rec);
  KRT_hline = 22;
  Worker_Outer();
  KRT_PROC_OUT_F();
  COROUTINES_TRANSFER(&worker, main_co);
}

static uint8_t workspace[65536] __attribute__((aligned(16)));

int main(int argc, char **argv) {
  /* The profiling clock must not tick into the debugger's stop. */
  sigset_t prof;
  sigemptyset(&prof);
  sigaddset(&prof, SIGPROF);
  sigprocmask(SIG_BLOCK, &prof, NULL);
  KRT_Startup(argc, argv);
  abort_there = argc > 1 && strcmp(argv[1], "abort") == 0;
  init_types();
  KRT_PROC_INP_F("GdbDemo", 10);
  KRT_hline = 12;
  build();
  KRT_hline = 14;
  COROUTINES_NEWCOROUTINE(Worker_Run, workspace, sizeof workspace, &worker, 0);
  COROUTINES_TRANSFER(&main_co, worker);
  printf("back in main\n");
  KRT_PROC_OUT_F();
  return 0;
}
