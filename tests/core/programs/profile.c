/* A profiled program; the profile is printed when it ends. The clock ticks
 * are driven by hand so that the profile is exact. argv[1] picks the case. */
#include <stddef.h>
#include <string.h>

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

int main(int argc, char **argv) {
  KRT_Startup(argc, argv);
  const char *mode = argc > 1 ? argv[1] : "";
  if (strcmp(mode, "recursive") == 0) recursive();
  if (strcmp(mode, "sort") == 0) sorted(1);
  if (strcmp(mode, "idle") == 0) sorted(0);
  return 0;
}
