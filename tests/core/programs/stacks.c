/* A profiled program whose stacks go to the file that KRT_PROFILE_STACKS
 * names (the test sets it). argv[1] picks the case. All cases but "shares"
 * tick the clock by hand: the clock's signal stays blocked, and each tick
 * calls the clock's own handler, so that the counts are exact. */
#define _POSIX_C_SOURCE 200809L
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "krt_iso.h"
#include "krt_heap.h"
#include "krt_rts.h"

/* Generated code reserves the records zeroed but for the name. */
#define PROFILE_REC(name) {name, 0, 0, 0, NULL, 0}
static KRT_ProfileRec main_rec = PROFILE_REC("Main"), outer_rec = PROFILE_REC("Work.Outer");
static KRT_ProfileRec inner_rec = PROFILE_REC("Work.Inner"), other_rec = PROFILE_REC("Work.Other");

static void (*clock_handler)(int);

/* Profiling starts with the first profiled procedure: Main. */
static void enter_main_by_hand(void) {
  sigset_t prof;
  sigemptyset(&prof);
  sigaddset(&prof, SIGPROF);
  sigprocmask(SIG_BLOCK, &prof, NULL);
  KRT_PROC_PRF_F("Main", 1, &main_rec);
  struct sigaction action;
  sigaction(SIGPROF, NULL, &action);
  clock_handler = action.sa_handler;
}

static void ticks(int n) {
  while (n-- > 0) clock_handler(SIGPROF);
}

static void enter(KRT_ProfileRec *rec) { KRT_PROC_PRF_F(rec->name, 10, rec); }

/* Main 1; Outer 2; Inner 3 + 1; Other 1; a procedure without a name 1; a
 * name with a separator and a line end 1; nothing entered 1. */
static void exact(void) {
  enter_main_by_hand();
  ticks(1);
  enter(&outer_rec);
  ticks(2);
  enter(&inner_rec);
  ticks(3);
  KRT_PROC_OUT_F();
  enter(&other_rec);
  ticks(1);
  KRT_PROC_OUT_F();
  enter(&inner_rec);
  ticks(1);
  KRT_PROC_OUT_F();
  KRT_PROC_INP_F(NULL, 20);
  ticks(1);
  KRT_PROC_OUT_F();
  KRT_PROC_INP_F("Odd;Name\n", 30);
  ticks(1);
  KRT_PROC_OUT_F();
  KRT_PROC_OUT_F();
  KRT_PROC_OUT_F();
  ticks(1);
}

/* Main alone 1; Main and 63 Rec (the bound, 64 frames) 1; 65 frames 2,
 * 100 frames 3, 300 frames (past the history's own room) 1. */
static void deep(void) {
  enter_main_by_hand();
  ticks(1);
  int depth = 1;
  const struct {
    int depth, ticks;
  } steps[] = {{64, 1}, {65, 2}, {100, 3}, {300, 1}};
  for (size_t i = 0; i < sizeof steps / sizeof steps[0]; i++) {
    for (; depth < steps[i].depth; depth++) KRT_PROC_INP_F("Rec", 40);
    ticks(steps[i].ticks);
  }
  while (depth-- > 0) KRT_PROC_OUT_F();
}

/* 1030 procedures, each ticking once inside Main, then the first again:
 * the table holds 1024 stacks. */
enum { PROCS = 1030 };
static char names[PROCS][8];

static void full(void) {
  enter_main_by_hand();
  for (int i = 0; i <= PROCS; i++) {
    const int p = i % PROCS;
    snprintf(names[p], sizeof names[p], "P%d", p);
    KRT_PROC_INP_F(names[p], 50);
    ticks(1);
    KRT_PROC_OUT_F();
  }
  KRT_PROC_OUT_F();
}

/* Main 1, then the worker's Inner 2, Main's Inner 1, the worker alone 1. */
static uint8_t workspace[65536] __attribute__((aligned(16)));
static COROUTINES_COROUTINE main_co, worker_co;

static void worker(void) {
  KRT_PROC_INP_F("Worker", 60);
  enter(&inner_rec);
  ticks(2);
  KRT_PROC_OUT_F();
  COROUTINES_TRANSFER(&worker_co, main_co);
  ticks(1);
  for (;;) COROUTINES_TRANSFER(&worker_co, main_co);
}

static void coroutines(void) {
  enter_main_by_hand();
  ticks(1);
  COROUTINES_NEWCOROUTINE(worker, workspace, sizeof workspace, &worker_co, 0);
  COROUTINES_TRANSFER(&main_co, worker_co);
  enter(&inner_rec);
  ticks(1);
  KRT_PROC_OUT_F();
  COROUTINES_TRANSFER(&main_co, worker_co);
  KRT_PROC_OUT_F();
}

/* Main and Outer 2, then the program ends through KRT_doexit with both
 * still active. */
static void halt(void) {
  enter_main_by_hand();
  enter(&outer_rec);
  ticks(2);
  KRT_doexit(3);
}

/* Main 1; then a collection runs a finaliser, on the collector's coroutine,
 * inside Files.Close 2. */
static KRT_ProfileRec close_rec = PROFILE_REC("Files.Close");
static const uint32_t no_pointers[1] = {KRT_TAG_END};
static KRT_TD Files_File = {16, "File", NULL, NULL, 0, 0, {&Files_File}, NULL, no_pointers,
                            NULL, NULL, NULL, &Files_File, KRT_TD_MAGIC};
static KRT_ModuleDesc Files_desc = {NULL, NULL, "Files", no_pointers, NULL, NULL, &Files_File};

static void Files_Close(void *file) {
  (void)file;
  enter(&close_rec);
  ticks(2);
  KRT_PROC_OUT_F();
}

static void collector(void) {
  enter_main_by_hand();
  ticks(1);
  KRT_MODULE(&Files_desc);
  xrMM_GCAUTO = 0; /* no stack scan: the collection finds the file unreachable */
  void *file;
  KRT_NEW(&Files_File, &file, 16, 0);
  KRT_DESTRUCTOR(file, Files_Close);
  file = NULL;
  KRT_COLLECTOR_PROC();
  KRT_PROC_OUT_F();
}

/* Under the real clock: Inner does three units of work for every unit of
 * Other, in rounds, until Main has been ticked 400 times (at most a minute
 * of CPU time: an emulated machine may deliver ticks late, never fewer per
 * unit of work). */
static volatile uint32_t sink;

static void work(KRT_ProfileRec *rec, int units) {
  enter(rec);
  for (int i = 0; i < units * 20000; i++) sink++;
  KRT_PROC_OUT_F();
}

static void shares(void) {
  KRT_PROC_PRF_F("Main", 1, &main_rec);
  enter(&outer_rec);
  const volatile uint32_t *ticked = &main_rec.total_ticks;
  const clock_t end = clock() + 60 * CLOCKS_PER_SEC;
  while (*ticked < 400 && clock() < end) {
    work(&inner_rec, 3);
    work(&other_rec, 1);
  }
  KRT_PROC_OUT_F();
  KRT_PROC_OUT_F();
}

int main(int argc, char **argv) {
  KRT_Startup(argc, argv);
  const char *mode = argc > 1 ? argv[1] : "";
  if (strcmp(mode, "exact") == 0) exact();
  if (strcmp(mode, "deep") == 0) deep();
  if (strcmp(mode, "full") == 0) full();
  if (strcmp(mode, "coroutines") == 0) coroutines();
  if (strcmp(mode, "halt") == 0) halt();
  if (strcmp(mode, "collector") == 0) collector();
  if (strcmp(mode, "shares") == 0) shares();
  if (strcmp(mode, "quiet") == 0) {
    /* Standard error joins standard output, for the warning. */
    dup2(1, 2);
    enter_main_by_hand();
    KRT_PROC_OUT_F();
  }
  return 0;
}
