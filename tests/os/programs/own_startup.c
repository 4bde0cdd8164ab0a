/* A start-up done the way a program's own start-up may do it, without
 * KRT_Startup: threads, its own zeroed main record made current, the
 * exceptions, then a module registration, which creates the collector's
 * coroutine. Then objects held only by a local variable must survive
 * collections that scan the main stack, and a coroutine of the program's
 * own must run. With the argument "none", no record is made current: a
 * coroutine then cannot be made, and the report names the missing step.
 * With "nobase", the record made current has no stack_base, which the
 * collection's scan of the main stack would need. */
#include <stdio.h>
#include <string.h>

#include "krt_iso.h"
#include "krt_rts.h"

extern void *__libc_stack_end;

static KRT_Coroutine main_record;
static KRT_ModuleDesc Own_desc = {NULL, NULL, "Own", NULL, NULL, NULL, NULL};
static const uint32_t no_offsets[1] = {1};
static KRT_TD Own_td;

static COROUTINES_COROUTINE self_co, worker;
static uint8_t worker_space[32768] __attribute__((aligned(16)));

static void Worker(void) {
  printf("worker runs\n");
  COROUTINES_TRANSFER(&worker, self_co);
}

int main(int argc, char **argv) {
  KRT_argc = argc;
  KRT_argv = argv;
  KRT_InitThreads();
  if (argc > 1 && strcmp(argv[1], "none") == 0) {
    KRT_init_exceptions();
    COROUTINES_NEWCOROUTINE(Worker, worker_space, sizeof worker_space, &worker, 0);
    printf("made a coroutine without a ring\n");
    return 0;
  }
  memset(&main_record, 0, sizeof main_record);
  if (argc > 1 && strcmp(argv[1], "nobase") == 0) {
    printf("record %p\n", (void *)&main_record);
    fflush(stdout);
  } else {
    main_record.stack_base = __libc_stack_end;
  }
  KRT_SetCurrent(&main_record);
  KRT_init_exceptions();
  KRT_TD td = {16, "Own.Rec", &Own_desc, NULL, 0, 0, {&Own_td}, NULL, no_offsets, NULL, NULL, NULL,
               &Own_td, KRT_TD_MAGIC};
  Own_td = td;
  Own_desc.offs = no_offsets;
  Own_desc.types = &Own_td;
  KRT_MODULE(&Own_desc);

  int ring = 0;
  KRT_Coroutine *c = &main_record;
  do {
    ring++;
    c = c->next;
  } while (c != NULL && c != &main_record && ring < 10);
  printf("ring closed %d, %d records\n", c == &main_record, ring);

  int32_t *volatile kept;
  KRT_NEW(&Own_td, (void **)&kept, 16, 0);
  kept[0] = 4242;
  for (int i = 0; i < 3; i++) KRT_COLLECTOR_PROC();
  printf("kept object %d, %u objects\n", (int)kept[0], (unsigned)KRT_objects);

  COROUTINES_NEWCOROUTINE(Worker, worker_space, sizeof worker_space, &worker, 0);
  COROUTINES_TRANSFER(&self_co, worker);
  printf("back\n");
  return 0;
}
