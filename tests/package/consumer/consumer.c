/* A program written the way the compiler writes one, built against an
 * installed krt only: a module whose globals the collector traces, objects
 * it keeps and drops, a raise and a failed check caught by handler frames, a
 * long set, 64-bit integers, and all output through the console module. */
#include "krt_iso.h"
#include "krt_rts.h"
#include "krt_version.h"

static void Out_Text(const char *text) { KRT_StdOutS(text, 0); }
static void Out_Card(uint32_t value) { KRT_StdOutD(value, 0); }
static void Out_Int(int32_t value) {
  if (value < 0) Out_Text("-");
  Out_Card(value < 0 ? 0u - (uint32_t)value : (uint32_t)value);
}
static void Out_Line(const char *label, uint32_t value) {
  Out_Text(label);
  Out_Card(value);
  KRT_StdOutN();
}

/* TYPE Cell = POINTER TO RECORD next: Cell; value: INTEGER END; */
typedef struct Cell { struct Cell *next; int32_t value; } Cell;
static const uint32_t Cell_offs[] = {0 + 4, 1}; /* the pointer at offset 0 */
static KRT_TD Consumer_Cell_td;

/* VAR kept, dropped: Cell; (the module's globals, roots of the collector) */
static Cell *Consumer_kept, *Consumer_dropped;
static uint32_t Consumer_offs[] = {0, 0, 1};
static KRT_ModuleDesc Consumer_desc = {NULL, NULL, "Consumer", Consumer_offs, NULL, NULL,
                                       &Consumer_Cell_td};
static EXCEPTIONS_ExceptionSource Consumer_source;
static uint32_t Consumer_finalised;
int32_t Consumer_table[5];

static void Consumer_Finalise(void *cell) {
  (void)cell;
  Consumer_finalised++;
}

static void Consumer_AtEnd(void *cell) {
  Out_Text("finaliser at program end: cell ");
  Out_Int(((Cell *)cell)->value);
  KRT_StdOutN();
}

static Cell *Consumer_Build(int32_t count, uint32_t finalise_every) {
  Cell *list = NULL;
  for (int32_t i = 0; i < count; i++) {
    Cell *c;
    KRT_NEW(&Consumer_Cell_td, (void **)&c, sizeof(Cell), 0);
    c->value = i;
    c->next = list;
    if (finalise_every != 0 && (uint32_t)i % finalise_every == 0)
      KRT_DESTRUCTOR(c, Consumer_Finalise);
    list = c;
  }
  return list;
}

static void Consumer_Sum(const char *label, const Cell *list) {
  uint32_t count = 0;
  int32_t sum = 0;
  for (; list != NULL; list = list->next) {
    count++;
    sum += list->value;
  }
  Out_Text(label);
  Out_Card(count);
  Out_Text(" cells, sum ");
  Out_Int(sum);
  KRT_StdOutN();
}

static void Consumer_Heap(void) {
  KRT_PROC_INP_F("Consumer.Heap", 60);
  xrMM_GCAUTO = 0; /* roots are the globals alone: no conservative stack scan */
  KRT_COLLECTOR_PROC();
  uint32_t before = KRT_objects;
  Consumer_kept = Consumer_Build(100, 0);
  KRT_DESTRUCTOR(Consumer_kept, Consumer_AtEnd);
  Consumer_dropped = Consumer_Build(5000, 500);
  uint32_t made = KRT_objects - before;
  Consumer_dropped = NULL;
  /* The first cycle finds the dropped cells dead and runs their finalisers;
   * what a finalised cell reaches stays for its finaliser, so the next cycle
   * takes the rest. */
  KRT_COLLECTOR_PROC();
  KRT_COLLECTOR_PROC();
  uint32_t alive = KRT_objects - before;
  Out_Line("finalisers run by the collections: ", Consumer_finalised);
  /* Alive now: the kept cells and at most the finaliser records. */
  Out_Text(made >= 5100 && alive >= 100 && alive <= 100 + 11 ? "dropped cells reclaimed\n"
                                                             : "dropped cells still alive\n");
  Consumer_Sum("kept: ", Consumer_kept);
  KRT_PROC_OUT_F();
}

/* A raise of the module's own exception, caught in a handler frame. */
static void Consumer_Pop(void) {
  KRT_PROC_INP_F("Consumer.Pop", 80);
  KRT_hline = 81;
  EXCEPTIONS_RAISE(Consumer_source, 7, "Consumer.Pop: empty stack", 25);
}

static void Consumer_Exceptions(void) {
  KRT_XHandler h;
  KRT_PROC_INP_F("Consumer.Exceptions", 90);
  KRT_XInitHandler(&h);
  if (_setjmp(h.jump_buffer) == 0) {
    Consumer_Pop();
    Out_Text("not reached\n");
  } else {
    char message[64];
    EXCEPTIONS_GetMessage(message, sizeof message);
    Out_Text("caught: number ");
    Out_Card(EXCEPTIONS_CurrentNumber(Consumer_source));
    Out_Text(", own source ");
    Out_Card(EXCEPTIONS_IsCurrentSource(Consumer_source));
    Out_Text(", message \"");
    Out_Text(message);
    Out_Text("\"\n");
  }
  KRT_XREMOVE();

  volatile uint32_t index = 7;
  KRT_XInitHandler(&h);
  if (_setjmp(h.jump_buffer) == 0) {
    KRT_hline = 99;
    Consumer_table[KRT_CHKINX_F(index, 5)] = 1;
    Out_Text("not reached\n");
  } else {
    Out_Text("caught: trap ");
    Out_Int(h.source->number);
    Out_Text(", message \"");
    Out_Text(h.source->message);
    Out_Text("\"\n");
  }
  KRT_XREMOVE();
  KRT_PROC_OUT_F();
}

/* VAR s, r: SET OF [0..99]; s := {3..5, 97}; r := ROT(s, 10) */
static void Consumer_Sets(void) {
  uint32_t s[4] = {0}, r[4];
  KRT_LONGSET(s, 3, 5, 100);
  KRT_INCL(s, 97, 100);
  KRT_ROTL(r, s, 100, 10);
  Out_Text("{3..5, 97} rotated by 10: {");
  for (uint32_t i = 0; i < 100; i++)
    if (KRT_INL(i, 100, r)) {
      Out_Text(" ");
      Out_Card(i);
    }
  Out_Text(" }\n");
}

/* VAR a, b, c: LONGINT (64 bits) */
static void Consumer_Int64(void) {
  KRT_INT64 a, b, c;
  KRT_MUL64(&a, -123456789, 1000000u);
  Out_Text("-123456789 * 1000000 = high ");
  KRT_StdOutH(a.high, 0);
  Out_Text("H low ");
  KRT_StdOutH(a.low, 0);
  Out_Text("H\n");
  KRT_CARDTO64(&b, 4000000000u);
  KRT_BOOLEAN overflow = KRT_ADD64(&c, a.low, a.high, b.low, b.high);
  int32_t back;
  KRT_BOOLEAN too_big = KRT_64TOINT(&back, c.low, c.high);
  Out_Text("+ 4000000000: overflow ");
  Out_Card(overflow);
  Out_Text(", negative ");
  Out_Card(KRT_IsNeg64(c.low, c.high) != 0);
  Out_Text(", compares ");
  Out_Int(KRT_CMP64(c.low, c.high, a.low, a.high));
  Out_Text(" with the product, fits INTEGER ");
  Out_Card(!too_big);
  KRT_StdOutN();
}

static void Consumer_BEGIN(void) {
  static KRT_BOOLEAN done;
  if (done) return;
  done = 1;
  EXCEPTIONS_BEGIN();
  KRT_TD cell = {sizeof(Cell), "Consumer.Cell", &Consumer_desc, NULL, 0, 0, {&Consumer_Cell_td},
                 NULL, Cell_offs, NULL, NULL, NULL, &Consumer_Cell_td, KRT_TD_MAGIC};
  Consumer_Cell_td = cell;
  Consumer_offs[0] = (uint32_t)(uintptr_t)&Consumer_kept;
  Consumer_offs[1] = (uint32_t)(uintptr_t)&Consumer_dropped;
  KRT_MODULE(&Consumer_desc);
  EXCEPTIONS_AllocateSource(&Consumer_source);

  KRT_PROC_INP_F("Consumer", 1);
  Out_Text("krt " KRT_VERSION_STRING " (");
  Out_Card(KRT_VERSION);
  Out_Text(")\n");
  Consumer_Heap();
  Consumer_Exceptions();
  Consumer_Sets();
  Consumer_Int64();
  KRT_PROC_OUT_F();
}

int main(int argc, char **argv) {
  KRT_Startup(argc, argv);
  Consumer_BEGIN();
  return 0;
}
