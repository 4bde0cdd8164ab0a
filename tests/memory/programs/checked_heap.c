/* Mistakes of generated code that a collection, a finaliser registration, a
 * type guard or a coroutine's creation meets; argv[1] picks one. Each mode
 * first prints the addresses the checked mode's line names, then makes the
 * mistake; "correct" makes none. */
#include <stdio.h>
#include <string.h>

#include "krt_iso.h"
#include "krt_rts.h"

/* Builds one wrong heap per mode, chosen by argv[1], and meets it through an explicit collection,
   a finaliser registration, a type guard or a coroutine's creation. Each descriptor's offset list
   gives field offset plus 4 for each pointer and ends in 1; Roots_desc lists the addresses of root
   and other, filled in by main before KRT_MODULE. Each mode calls show before its mistake, so its
   line is out even if the program stops there. */
typedef struct Node { struct Node *next; int32_t value; } Node;
static const uint32_t Node_offs[] = {0 + 4, 1};
static KRT_TD Node_td = {sizeof(Node), "Node", NULL, NULL, 0, 0, {&Node_td}, NULL, Node_offs,
                         NULL, NULL, NULL, &Node_td, KRT_TD_MAGIC};

/* Marks its integer field as a pointer as well. */
static const uint32_t Both_offs[] = {0 + 4, 4 + 4, 1};
static KRT_TD Both_td = {sizeof(Node), "Both", NULL, NULL, 0, 0, {&Both_td}, NULL, Both_offs,
                         NULL, NULL, NULL, &Both_td, KRT_TD_MAGIC};

/* The pointer is the second field, but the script forgot the +4. */
typedef struct Counted { int32_t count; Node *next; } Counted;
/* The 4 here is 0 + 4, the offset of count, so count (7) is named as a pointer; next, at offset 4,
   would need 4 + 4 = 8. */
static const uint32_t Counted_offs[] = {4, 1};
static KRT_TD Counted_td = {sizeof(Counted), "Counted", NULL, NULL, 0, 0, {&Counted_td}, NULL, Counted_offs,
                            NULL, NULL, NULL, &Counted_td, KRT_TD_MAGIC};

static void *root, *other;
static int32_t count;
static Node *forgotten; /* no module's script names it */
/* Both address slots are zero here and are set in main; the integer-global mode later puts the
   address of count into the second one. */
static uint32_t Roots_offs[] = {0, 0, 1};
static KRT_ModuleDesc Roots_desc = {NULL, NULL, "Roots", Roots_offs, NULL, NULL, &Node_td};

/* A coroutine stack outside the heap for the correct mode; the workspace-in-object mode uses a
   heap object of 16384 bytes instead. */
static uint8_t workspace[32768] __attribute__((aligned(16)));
static COROUTINES_COROUTINE main_co, worker;
static int finalised;

static void finalise(void *obj) {
  (void)obj;
  finalised++;
}

/* Runs on the worker: the new Node, with value 3, is reached only through other once control goes
   back to main_co. */
static void work(void) {
  Node *n;
  KRT_NEW(&Node_td, (void **)&n, sizeof(Node), 0);
  n->value = 3;
  other = n;
  COROUTINES_TRANSFER(&worker, main_co);
}

static void collect(void) { KRT_COLLECTOR_PROC(); }

/* The flush puts the line out before the mistake that follows it. */
static void show(const void *a, const void *b) {
  printf("%p %p\n", a, b);
  fflush(stdout);
}

int main(int argc, char **argv) {
  KRT_Startup(argc, argv);
  const char *mode = argc > 1 ? argv[1] : "";
  Roots_offs[0] = (uint32_t)&root;
  Roots_offs[1] = (uint32_t)&other;
  KRT_MODULE(&Roots_desc);
  xrMM_GCAUTO = 0;
  if (strcmp(mode, "integer-field") == 0) {
    Node *n;
    KRT_NEW(&Both_td, (void **)&n, sizeof(Node), 0);
    n->value = 42;
    root = n;
    show(n, (void *)42);
    collect();
  } else if (strcmp(mode, "without-plus-4") == 0) {
    Counted *c;
    KRT_NEW(&Counted_td, (void **)&c, sizeof(Counted), 0);
    c->count = 7;
    root = c;
    show(c, (void *)7);
    collect();
  } else if (strcmp(mode, "integer-global") == 0) {
    /* The second root slot now names an integer holding 1000, not a pointer. */
    Roots_offs[1] = (uint32_t)&count;
    count = 1000;
    show(&count, (void *)1000);
    collect();
  } else if (strcmp(mode, "forgotten-global") == 0) {
    KRT_NEW(&Node_td, (void **)&forgotten, sizeof(Node), 0);
    show(&forgotten, forgotten);
    collect();
  } else if (strcmp(mode, "untyped-array") == 0) {
    /* An open array of pointers allocated without a descriptor. */
    const uint32_t length = 3;
    void *array;
    KRT_NEW_OPEN(krt_td_null, &array, sizeof(Node *), &length, 1, 0);
    /* The array's first word holds its element pointer; element[1] gets a Node, but krt_td_null
       gives no descriptor that names it. */
    Node **element = *(Node ***)array;
    KRT_NEW(&Node_td, (void **)&element[1], sizeof(Node), 0);
    root = array;
    show(element, element[1]);
    collect();
  } else if (strcmp(mode, "finaliser-outside") == 0) {
    Node local = {NULL, 1};
    show(&local, NULL);
    KRT_DESTRUCTOR(&local, finalise);
  } else if (strcmp(mode, "finaliser-twice") == 0) {
    Node *n;
    KRT_NEW(&Node_td, (void **)&n, sizeof(Node), 0);
    root = n;
    KRT_DESTRUCTOR(n, finalise);
    show(n, (void *)finalise);
    /* A second registration of the same object with the same finaliser. */
    KRT_DESTRUCTOR(n, finalise);
  } else if (strcmp(mode, "guard-outside") == 0) {
    Node local = {NULL, 1};
    show(&local, NULL);
    KRT_GUARDP_F(&local, &Node_td);
  } else if (strcmp(mode, "exact-guard-outside") == 0) {
    Node local = {NULL, 1};
    show(&local, NULL);
    KRT_GUARDPE_F(&local, &Node_td);
  } else if (strcmp(mode, "workspace-in-object") == 0) {
    void *space;
    KRT_NEW(krt_td_null, &space, 16384, 0);
    root = space;
    show(space, space);
    COROUTINES_NEWCOROUTINE(work, space, 16384, &worker, 0);
  } else if (strcmp(mode, "correct") == 0) {
    /* Objects reached from globals, through arrays and a coroutine's
     * stack, finalisers, guards, a kept object and garbage. */
    const uint32_t length = 4;
    Node *n, *keep;
    void *array;
    /* Element 0's next heads the list of 100 finalised Nodes, reached through root. */
    KRT_NEW_OPEN(&Node_td, &array, sizeof(Node), &length, 1, 0);
    root = array;
    for (int i = 0; i < 100; i++) {
      KRT_NEW(&Node_td, (void **)&n, sizeof(Node), 0);
      n->next = (*(Node **)array)[0].next;
      n->value = i;
      (*(Node **)array)[0].next = n;
      KRT_DESTRUCTOR(n, finalise);
    }
    /* Each of these objects is 40 Nodes in size and is dropped at once. */
    for (int i = 0; i < 100; i++) KRT_NEW(&Node_td, (void **)&n, 40 * sizeof(Node), 0);
    KRT_NEW(&Node_td, (void **)&keep, sizeof(Node), 1);
    KRT_DISPOSE((void **)&keep);
    COROUTINES_NEWCOROUTINE(work, workspace, sizeof workspace, &worker, 0);
    COROUTINES_TRANSFER(&main_co, worker);
    collect();
    (*(Node **)array)[0].next = NULL;
    collect();
    /* After both collections other must still pass as a Node, and its value of 3 is printed. */
    KRT_GUARDP_F(other, &Node_td);
    printf("finalised %d, other holds %d\n", finalised, (int)((Node *)other)->value);
  }
  return 0;
}
