/* Type information with one mistake each, as a code generator might emit
 * it; argv[1] picks the mistake. Each mode registers, allocates, guards and
 * collects as a program would, so that without the checks it ends as the
 * mistake makes it end. "good" makes none. A mode that names an address
 * prints it first ("at 0x...") for the test to put into the line it
 * expects. */
#include <stddef.h>
#include <stdio.h>
#include <string.h>

#include "krt_rts.h"

typedef struct Node { struct Node *next; int32_t value; } Node;
typedef struct Pair { Node base; Node *other; } Pair;

/* MODULE Good: two types, one extending the other, and globals of every kind. */
KRT_ModuleDesc Good_desc;
static KRT_TD Good_Node_td, Good_Pair_td, Good_Stray_td;
/* A pointer-layout position is the field's offset plus 4, as the expected messages put it; next is
   Node's first field, so this script is {4, KRT_TAG_END}. */
static uint32_t Good_Node_offs[] = {offsetof(Node, next) + 4, KRT_TAG_END};
/* Good.Pair lays out its embedded base through KRT_TAG_REC, the Good.Node descriptor and the base
   field's position, then lists other as a plain position. */
static uint32_t Good_Pair_offs[] = {KRT_TAG_REC, (uint32_t)&Good_Node_td, offsetof(Pair, base) + 4,
                                    offsetof(Pair, other) + 4, KRT_TAG_END};
/* Good_desc's type list starts here; this descriptor's fourth field names Good.Pair, whose fourth
   field is NULL, and Good.Stray is named by neither. Level is 0, base[0] and actual point at the
   descriptor itself, and magic is KRT_TD_MAGIC. */
static KRT_TD Good_Node_td = {sizeof(Node), "Good.Node", &Good_desc, &Good_Pair_td, 0, 0,
                              {&Good_Node_td}, NULL, Good_Node_offs, NULL, NULL, NULL,
                              &Good_Node_td, KRT_TD_MAGIC};
/* An extension of level 1: base[0] is the base type Good.Node and base[1] is the descriptor
   itself, the pattern the base-not-copied and base-level-not-itself modes break. */
static KRT_TD Good_Pair_td = {sizeof(Pair), "Good.Pair", &Good_desc, NULL, 0, 1,
                              {&Good_Node_td, &Good_Pair_td}, NULL, Good_Pair_offs, NULL, NULL, NULL,
                              &Good_Pair_td, KRT_TD_MAGIC};
/* Declared by Good, but left out of its type list. */
static KRT_TD Good_Stray_td = {sizeof(Node), "Good.Stray", &Good_desc, NULL, 0, 0,
                               {&Good_Stray_td}, NULL, Good_Node_offs, NULL, NULL, NULL,
                               &Good_Stray_td, KRT_TD_MAGIC};
static Node *Good_head;
static Node *Good_spare[4];
static Node Good_anchor;
static Pair Good_pairs[3];
/* Entries are addresses. A bare word is one pointer variable, KRT_TAG_ARR gives an array's last
   element and then its first, and KRT_TAG_REC gives a descriptor and then the record's address.
   The final entry is an array of Pair records. Words 0 to 6 hold items 0 to 2, so word 4 is the
   KRT_TAG_REC of item 2. */
static uint32_t Good_offs[] = {
    (uint32_t)&Good_head,
    KRT_TAG_ARR, (uint32_t)&Good_spare[3], (uint32_t)&Good_spare[0],
    KRT_TAG_REC, (uint32_t)&Good_Node_td, (uint32_t)&Good_anchor,
    KRT_TAG_ARR, (uint32_t)&Good_pairs[2], KRT_TAG_REC, (uint32_t)&Good_Pair_td, (uint32_t)&Good_pairs[0],
    KRT_TAG_END};
KRT_ModuleDesc Good_desc = {NULL, NULL, "Good", Good_offs, NULL, NULL, &Good_Node_td};
KRT_ModuleDesc Other_desc = {NULL, NULL, "Other", NULL, NULL, NULL, NULL};

/* MODULE Bad: one type, Bad.Node, which each mode spoils. */
KRT_ModuleDesc Bad_desc;
/* Tentative definition, so that Bad_desc can name the descriptor before it is initialised; every
   Bad.Node mode reaches it through the pointer bad in main. */
static KRT_TD Bad_Node_td;
static uint32_t Bad_Node_offs[] = {offsetof(Node, next) + 4, KRT_TAG_END};
static Node *Bad_head;
static uint32_t Bad_offs[] = {(uint32_t)&Bad_head, KRT_TAG_END};
KRT_ModuleDesc Bad_desc = {NULL, NULL, "Bad", Bad_offs, NULL, NULL, &Bad_Node_td};
static KRT_TD Bad_Node_td = {sizeof(Node), "Bad.Node", &Bad_desc, NULL, 0, 0, {&Bad_Node_td}, NULL,
                             Bad_Node_offs, NULL, NULL, NULL, &Bad_Node_td, KRT_TD_MAGIC};

/* Records in read-only data. */
static const KRT_TD Const_Node_td = {sizeof(Node), "Const.Node", NULL, NULL, 0, 0,
                                     {(KRT_TD *)&Const_Node_td}, NULL, Good_Node_offs, NULL, NULL, NULL,
                                     (KRT_TD *)&Const_Node_td, KRT_TD_MAGIC};
/* Const_desc and Const_Node_td are const objects in read-only data, as the expected messages
   report, so registration receives them only through casts. */
static const KRT_ModuleDesc Const_desc = {NULL, NULL, "Const", NULL, NULL, NULL, NULL};
static KRT_ModuleDesc ConstTypes_desc = {NULL, NULL, "ConstTypes", NULL, NULL, NULL,
                                         (KRT_TD *)&Const_Node_td};

/* Scripts followed by other data, for scripts without their end tag. */
static struct { uint32_t script[1]; uint32_t after[2]; } Open_type = {{offsetof(Node, next) + 4}, {100, 1}};
/* Each script is one word followed by more data. Without KRT_TAG_END a reader goes on to word 1
   and meets 100 or 8, the values the expected lines name. */
static struct { uint32_t script[1]; uint32_t after[2]; } Open_globals = {{0}, {8, 1}};
/* All zeros and never filled in, so its address in a KRT_TAG_REC names memory that holds no
   descriptor. */
static int32_t Not_a_descriptor[32];

static Node *Good_New(int32_t value) {
  Node *n;
  /* The size passed is exactly the record's size; the new-size modes pass 4, 12 or 0 instead. */
  KRT_NEW(&Good_Node_td, (void **)&n, sizeof *n, 0);
  n->value = value;
  return n;
}

/* The program the mistake spoils: registration, objects the globals reach,
 * guards, and collections that must keep those objects. */
static void run(void) {
  /* Registration comes first. In the twice and aba modes main has already registered Good, so this
     call meets it a second time. */
  KRT_MODULE(&Good_desc);
  KRT_MODULE(&Bad_desc);
  xrMM_GCAUTO = 0;
  Good_head = Good_New(1);
  Good_head->next = Good_New(2);
  Good_spare[1] = Good_New(3);
  Good_anchor.next = Good_New(4);
  Good_pairs[2].other = Good_New(5);
  if (Bad_head == NULL) KRT_NEW(&Bad_Node_td, (void **)&Bad_head, sizeof(Node), 0);
  Bad_head->value = 6;
  Pair *pair;
  KRT_NEW(&Good_Pair_td, (void **)&pair, sizeof *pair, 0);
  pair->other = Good_head;
  /* Guards the Pair's base as a Good.Node and then the result as a Good.Pair. The result is kept
     in Good_spare[3], the last element that the globals script's array entry names. */
  Good_spare[3] = KRT_GUARDP_F(&pair->base, &Good_Node_td);
  KRT_GUARDP_F(Good_spare[3], &Good_Pair_td);
  uint32_t lengths[1] = {3};
  Node *row;
  /* An open array of three Nodes whose element size matches the type's size; open-element-size
     passes 4 here. */
  KRT_NEW_OPEN(&Good_Node_td, (void **)&row, sizeof(Node), lengths, 1, 0);
  /* Three collections, each followed by 1000 allocations of 24 bytes that nothing keeps; the
     printout afterwards reads every object stored above again. */
  for (int i = 0; i < 3; i++) {
    KRT_COLLECTOR_PROC();
    void *garbage;
    for (int j = 0; j < 1000; j++) KRT_NEW(krt_td_null, &garbage, 24, 0);
  }
  /* Correct output is "values 1 2 3 4 5 6, pair other 1": the values in the order they were
     stored, and pair->other is Good_head. */
  printf("values %d %d %d %d %d %d, pair other %d\n", (int)Good_head->value, (int)Good_head->next->value,
         (int)Good_spare[1]->value, (int)Good_anchor.next->value, (int)Good_pairs[2].other->value,
         (int)Bad_head->value, (int)((Pair *)Good_spare[3])->other->value);
}

int main(int argc, char **argv) {
  KRT_Startup(argc, argv);
  const char *mode = argc > 1 ? argv[1] : "good";
  KRT_TD *bad = &Bad_Node_td;
  if (strcmp(mode, "good") == 0) {
  } else if (strcmp(mode, "twice") == 0) {
    KRT_MODULE(&Good_desc);
  } else if (strcmp(mode, "aba") == 0) {
    KRT_MODULE(&Good_desc);
    KRT_MODULE(&Other_desc);
  } else if (strcmp(mode, "readonly-module") == 0) {
    KRT_MODULE((KRT_ModuleDesc *)&Const_desc);
  } else if (strcmp(mode, "readonly-type") == 0) {
    KRT_MODULE(&ConstTypes_desc);
  } else if (strcmp(mode, "offsets-null") == 0) {
    bad->offsets = NULL;
  } else if (strcmp(mode, "actual-null") == 0) {
    bad->actual = NULL;
  } else if (strcmp(mode, "level-0-extension") == 0) {
    Good_Pair_td.level = 0; /* base[] names Good.Node, then itself */
  } else if (strcmp(mode, "base-not-copied") == 0) {
    Good_Pair_td.base[0] = NULL;
  } else if (strcmp(mode, "base-level-not-itself") == 0) {
    Good_Pair_td.base[1] = &Good_Node_td;
  } else if (strcmp(mode, "level-16") == 0) {
    bad->level = 16;
  } else if (strcmp(mode, "magic-0") == 0) {
    bad->magic = 0;
    /* The address is printed and flushed before run, so it reaches the test even when the program
       ends at registration. */
    printf("at %p\n", (void *)bad);
    fflush(stdout);
  } else if (strcmp(mode, "zeroed") == 0) {
    memset(bad, 0, sizeof *bad);
    printf("at %p\n", (void *)bad);
    fflush(stdout);
  } else if (strcmp(mode, "script-without-4") == 0) {
    /* Drops the +4, so the position is 0 and lies before the record. */
    Bad_Node_offs[0] = offsetof(Node, next);
  } else if (strcmp(mode, "script-without-end") == 0) {
    bad->offsets = Open_type.script;
  } else if (strcmp(mode, "script-empty") == 0) {
    bad->offsets = Open_type.after;
  } else if (strcmp(mode, "script-record-null") == 0) {
    static uint32_t offs[] = {KRT_TAG_REC, 0, offsetof(Node, next) + 4, KRT_TAG_END};
    bad->offsets = offs;
  } else if (strcmp(mode, "script-record-bad") == 0) {
    static uint32_t offs[] = {KRT_TAG_REC, 0, 4, KRT_TAG_END};
    offs[1] = (uint32_t)Not_a_descriptor;
    bad->offsets = offs;
    printf("at %p\n", (void *)Not_a_descriptor);
    fflush(stdout);
  } else if (strcmp(mode, "size-0") == 0) {
    bad->size = 0;
  } else if (strcmp(mode, "size-4") == 0) {
    static uint32_t offs[] = {offsetof(Node, value) + 4, KRT_TAG_END}; /* a pointer past 4 bytes */
    bad->offsets = offs;
    bad->size = 4;
  } else if (strcmp(mode, "globals-offsets") == 0) {
    Bad_offs[0] = 4;
  } else if (strcmp(mode, "globals-without-end") == 0) {
    Open_globals.script[0] = (uint32_t)&Bad_head;
    Bad_desc.offs = Open_globals.script;
  } else if (strcmp(mode, "globals-array-swapped") == 0) {
    /* Stores the first element and then the last, the reverse of the order KRT_TAG_ARR takes. */
    Good_offs[2] = (uint32_t)&Good_spare[0];
    Good_offs[3] = (uint32_t)&Good_spare[3];
  } else if (strcmp(mode, "globals-record-null") == 0) {
    /* Word 5 is the descriptor that follows the KRT_TAG_REC at word 4. */
    Good_offs[5] = 0;
  } else if (strcmp(mode, "new-null") == 0) {
    KRT_NEW(NULL, (void **)&Bad_head, 8, 0);
  } else if (strcmp(mode, "new-address-of-td-null") == 0) {
    printf("at %p\n", (void *)&krt_td_null);
    fflush(stdout);
    /* Passes the address of the variable krt_td_null where run passes its value. */
    KRT_NEW((KRT_TD *)&krt_td_null, (void **)&Bad_head, 8, 0);
  } else if (strcmp(mode, "new-size-smaller") == 0 || strcmp(mode, "new-size-larger") == 0 ||
             strcmp(mode, "new-size-0") == 0) {
    KRT_MODULE(&Good_desc);
    xrMM_GCAUTO = 0;
    /* mode[9] is the character after "new-size-": 's' in new-size-smaller gives 4, 'l' in
       new-size-larger gives 12, and '0' in new-size-0 gives 0. */
    const uint32_t size = mode[9] == 's' ? 4 : mode[9] == 'l' ? 12 : 0;
    KRT_NEW(&Good_Node_td, (void **)&Good_head, size, 0);
    printf("allocated\n");
    /* These modes return before run. The test's expected output has no "allocated", so the program
       must end before this printf. */
    return 0;
  } else if (strcmp(mode, "not-in-type-list") == 0) {
    KRT_MODULE(&Good_desc);
    KRT_NEW(&Good_Stray_td, (void **)&Good_head, sizeof(Node), 0);
    printf("allocated\n");
    return 0;
  } else if (strcmp(mode, "guard-null-type") == 0) {
    KRT_MODULE(&Good_desc);
    Good_head = Good_New(1);
    KRT_GUARDP_F(Good_head, NULL);
    printf("guarded\n");
    return 0;
  } else if (strcmp(mode, "open-element-size") == 0) {
    uint32_t lengths[1] = {3};
    void *row;
    KRT_MODULE(&Good_desc);
    KRT_NEW_OPEN(&Good_Node_td, &row, 4, lengths, 1, 0);
    printf("allocated\n");
    return 0;
  } else {
    printf("unknown mode %s\n", mode);
    return 1;
  }
  run();
  return 0;
}
