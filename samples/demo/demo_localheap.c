/* Demo part: a symbol table built in a local heap and dropped at once. */
#include <stdio.h>
#include <string.h>

#include "krt_heap.h"
#include "krt_memory.h"

enum { BUCKETS = 64, SYMBOLS = 1000 };

/* name[1] holds only the terminating zero. Allocating sizeof *s + strlen(name) adds room for the
   rest of the name. */
typedef struct Symbol {
  struct Symbol *next;
  int32_t value;
  char name[1]; /* as long as the name needs */
} Symbol;

static void counters(const char *when) {
  printf("  %-28s KRT_busylheap %6u  KRT_usedlheap %6u  KRT_busymem %8u\n", when,
         (unsigned)KRT_busylheap, (unsigned)KRT_usedlheap, (unsigned)KRT_busymem);
}

/* Starting from 5381, each byte is added to h * 33, with uint32_t wrapping. The result is taken
   modulo 64 to pick a bucket. */
static uint32_t hash(const char *s) {
  uint32_t h = 5381;
  while (*s) h = h * 33 + (uint8_t)*s++;
  return h % BUCKETS;
}

/* Walks a single bucket's chain and returns NULL when the name is absent. */
static Symbol *lookup(Symbol **table, const char *name) {
  for (Symbol *s = table[hash(name)]; s != NULL; s = s->next)
    if (strcmp(s->name, name) == 0) return s;
  return NULL;
}

void demo_localheap(void) {
  LocalHeap_Heap heap;
  Symbol **table;
  char name[32];
  printf("-- A symbol table in a local heap\n");
  LocalHeap_BEGIN();
  counters("before the heap:");
  LocalHeap_Create(&heap);
  if (heap == NULL) {
    printf("  no local heap to be had\n");
    return;
  }
  /* The bucket table is also allocated in the local heap. It is zeroed because lookup and the push
     below treat NULL as an empty chain. */
  LocalHeap_ALLOCATE(heap, (void **)&table, BUCKETS * sizeof *table);
  memset(table, 0, BUCKETS * sizeof *table);
  for (int32_t i = 0; i < SYMBOLS; i++) {
    Symbol *s;
    snprintf(name, sizeof name, "sym%d", (int)i);
    LocalHeap_ALLOCATE(heap, (void **)&s, (uint32_t)(sizeof *s + strlen(name)));
    if (s == NULL) break;
    strcpy(s->name, name);
    s->value = i * i;
    /* Each new symbol is pushed on the front of its bucket's chain. */
    s->next = table[hash(name)];
    table[hash(name)] = s;
  }
  counters("1000 symbols:");
  printf("  sym31 = %d, sym999 = %d\n", (int)lookup(table, "sym31")->value,
         (int)lookup(table, "sym999")->value);
  /* Frees the table and every symbol in one call, and none of them is used afterwards. The heap
     itself is released only by Destroy. */
  LocalHeap_DEALLOCATE_ALL(heap);
  counters("after DEALLOCATE_ALL:");
  LocalHeap_Destroy(heap);
  counters("after Destroy:");
}
