/* A profiled program; the profile is printed when it ends. The clock ticks
 * are driven by hand so that the profile is exact. argv[1] picks the case. */
#define _POSIX_C_SOURCE 200809L
#include <signal.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include <sys/time.h>
#include <time.h>

#include "krt_rts.h"

/* Generated code reserves the records zeroed but for the name. */
#define PROFILE_REC(name) {name, 0, 0, 0, NULL, 0}
static KRT_ProfileRec main_rec = PROFILE_REC("main"), fib_rec = PROFILE_REC("fib");
static KRT_ProfileRec a_rec = PROFILE_REC("A"), b_rec = PROFILE_REC("B");
static KRT_ProfileRec c_rec = PROFILE_REC("C"), d_rec = PROFILE_REC("D");

static void ticks(int n) {
  while (n-- > 0) KRT_Profiler_clock();
}

/* main ticks twice alone, calls fib, which ticks once and recurses once;
 * the inner fib ticks twice; after both return main ticks once more. */
static void recursive(void) {
  KRT_PROC_PRF_F("main", 1, &main_rec);
  ticks(2);
  KRT_PROC_PRF_F("fib", 10, &fib_rec);
  ticks(1);
  KRT_PROC_PRF_F("fib", 10, &fib_rec);
  ticks(2);
  KRT_PROC_OUT_F();
  KRT_PROC_OUT_F();
  ticks(1);
  KRT_PROC_OUT_F();
}

/* Four records called in the order A, B, C, D, without any tick; their
 * counts are then set as a clock would have left them. */
static void sorted(int with_counts) {
  KRT_ProfileRec *recs[] = {&a_rec, &b_rec, &c_rec, &d_rec};
  const uint32_t totals[] = {1, 3, 3, 5};
  for (int i = 0; i < 4; i++) {
    KRT_PROC_PRF_F(recs[i]->name, 1, recs[i]);
    KRT_PROC_OUT_F();
    if (with_counts) recs[i]->total_ticks = totals[i];
  }
}

/* A procedure that spends CPU time under the real profiling clock until the
 * clock has ticked it 20 times, at most five seconds of it: a loaded or
 * emulated machine may deliver the ticks of the first fifth of a second
 * late. */
static KRT_ProfileRec busy_rec = PROFILE_REC("busy");
static volatile uint32_t sink;

static void busy(void) {
  KRT_PROC_PRF_F("busy", 40, &busy_rec);
  const volatile uint32_t *ticked = &busy_rec.self_ticks;
  clock_t end = clock() + 5 * CLOCKS_PER_SEC;
  while (*ticked < 20 && clock() < end) sink++;
  KRT_PROC_OUT_F();
}

/* Registered before profiling starts, so it runs after the profile is
 * printed: by then the profiling clock must have stopped. */
static void report_clock(void) {
  struct itimerval left;
  getitimer(ITIMER_PROF, &left);
  const int armed = left.it_value.tv_sec != 0 || left.it_value.tv_usec != 0 ||
                    left.it_interval.tv_sec != 0 || left.it_interval.tv_usec != 0;
  printf(armed ? "profiling clock still runs\n" : "profiling clock stopped\n");
}

int main(int argc, char **argv) {
  KRT_Startup(argc, argv);
  const char *mode = argc > 1 ? argv[1] : "";
  if (strcmp(mode, "clock") == 0) {
    busy();
    return 0;
  }
  if (strcmp(mode, "stops") == 0) {
    KRT_FINALEXE(report_clock);
    KRT_PROC_PRF_F("main", 1, &main_rec);
    KRT_PROC_OUT_F();
    return 0;
  }
  /* The other cases count ticks by hand: the real clock must not reach
   * them. */
  sigset_t prof;
  sigemptyset(&prof);
  sigaddset(&prof, SIGPROF);
  sigprocmask(SIG_BLOCK, &prof, NULL);
  if (strcmp(mode, "recursive") == 0) recursive();
  if (strcmp(mode, "sort") == 0) sorted(1);
  if (strcmp(mode, "idle") == 0) sorted(0);
  return 0;
}
