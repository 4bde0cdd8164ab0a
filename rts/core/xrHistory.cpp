// Procedure history of the running coroutine (name and line of every active
// procedure), printed after an unhandled exception, and the execution
// profile of procedures compiled with profiling.
#include <stdio.h>

#include "xrChecked.h"
#include "xrThreads.h"

extern "C" {

static KRT_ProfileRec *profile = nullptr;  // records called so far, newest first
static uint32_t total_time = 0;            // clock ticks

enum { RECURSIVE = 2, ACTIVE = 1 };
enum { DEEPEST = INT16_MAX };

// Depths: the depth counts every activation, but only the first
// KRT_HISTORY_SIZE have an entry. Entering, leaving and the stack scan note
// the caller's line in every entry; restoring and printing note and restore
// it only below the two deepest entries, as the history has always done.
// The depth is 16 bits wide, in the coroutine record and in every handler
// frame: it stops counting at DEEPEST instead of wrapping negative, so that
// a report from any depth prints the truncation line and the entries there
// are (after a return from beyond DEEPEST it is short by the activations it
// did not count). It is never below 0: an exit hook too many leaves it at 0.
static inline bool has_entry(int d) { return d >= 0 && d < KRT_HISTORY_SIZE; }
static inline bool has_caller(int d) { return d >= 1 && d <= KRT_HISTORY_SIZE; }
static inline bool keeps_line(int d) { return d >= 1 && d <= KRT_HISTORY_SIZE - 2; }

// Set once a depth has stopped at DEEPEST: from then on a depth may be short
// of the activations entered, and the checked mode no longer compares it.
static bool depth_lost = false;

// The line where the caller of the innermost activation stands now.
static inline void save_caller_line(KRT_Coroutine *co, int d) {
  co->history[d - 1].line = int16_t(KRT_hline);
}

static inline void enter(KRT_Coroutine *co, const char *name, int32_t line,
                         KRT_ProfileRec *record) {
  const int d = co->history_depth;
  if (has_caller(d)) save_caller_line(co, d);
  if (has_entry(d)) {
    KRT_HisEntry &e = co->history[d];
    e.name = name;
    e.line = int16_t(line);
    e.flags = 0;
    e.profile = record;
    if (record != nullptr) {
      if (record->flags & ACTIVE) e.flags = RECURSIVE;
      else record->flags |= ACTIVE;
    }
    KRT_hline = line;
  }
  if (d < DEEPEST) co->history_depth = int16_t(d + 1);
  else depth_lost = true;
}

// Checked mode: an exit hook with no activation in the history. The entry
// at depth 0 is still the last procedure that left.
static __attribute__((noinline)) void exit_hook_too_many(const KRT_Coroutine *co) {
  krt::checked::fail(
      "history depth that goes below its start: KRT_PROC_OUT_F with no procedure in the "
      "history (an exit hook too many; the last procedure left: %s)",
      krt::history_name(co, 0));
}

void KRT_PROC_INP_F(const char *name, int32_t line) {
  enter(krt::running(), name, line, nullptr);
}

void KRT_PROC_PRF_F(const char *name, int32_t line, KRT_ProfileRec *record) {
  enter(krt::running(), name, line, record);
  if (record->calls == 0) {
    if (profile == nullptr) KRT_Profiler();
    record->next = profile;
    profile = record;
  }
  record->calls++;
}

void KRT_PROC_OUT_F(void) {
  KRT_Coroutine *co = krt::running();
  if (co->history_depth <= 0) {
    if (krt::checked::on && !depth_lost) exit_hook_too_many(co);
    co->history_depth = 0;
    return;
  }
  const int d = co->history_depth - 1;
  co->history_depth = int16_t(d);
  if (has_entry(d)) {
    KRT_HisEntry &e = co->history[d];
    if (e.profile != nullptr && e.flags != RECURSIVE) e.profile->flags &= uint16_t(~ACTIVE);
  }
  if (keeps_line(d)) KRT_hline = co->history[d - 1].line;
}

void KRT_HIS_SAVE(int16_t *depth) { *depth = krt::running()->history_depth; }

void KRT_HIS_RESTORE(int16_t saved) {
  KRT_Coroutine *co = krt::running();
  const int d = co->history_depth;
  if (keeps_line(d)) save_caller_line(co, d);
  co->history_depth = saved < 0 ? 0 : saved;
  if (keeps_line(saved)) KRT_hline = co->history[saved - 1].line;
}

void KRT_show_history(void) {
  KRT_Coroutine *co = krt::running();
  int d = co->history_depth;
  if (keeps_line(d)) save_caller_line(co, d);
  if (d >= KRT_HISTORY_SIZE) {
    printf("History stack was truncated - not enough room.\n");
    d = KRT_HISTORY_SIZE;
  }
  while (d > 0) {
    d--;
    co->history_depth = int16_t(d);
    const KRT_HisEntry &e = co->history[d];
    if (e.name != nullptr) printf("%-18.18s %4d\n", e.name, int(e.line));
    else printf("???\n");
  }
}

// Runs from the clock, asynchronously: it only increments counters.
void KRT_Profiler_clock(void) {
  KRT_Coroutine *co = KRT_GetCurrent();
  if (co != nullptr) {
    const int d = co->history_depth;
    for (int i = 0; i < d && has_entry(i); i++) {
      const KRT_HisEntry &e = co->history[i];
      if (e.profile != nullptr && e.flags != RECURSIVE) e.profile->total_ticks++;
    }
    if (has_caller(d) && co->history[d - 1].profile != nullptr)
      co->history[d - 1].profile->self_ticks++;
  }
  total_time++;
}

// Sorts the records by total ticks, greatest first, relinking them: each
// record goes to the head if it beats the head, else after every following
// record whose count is greater than its own.
static KRT_ProfileRec *sort_profile(KRT_ProfileRec *list) {
  KRT_ProfileRec *head = nullptr;
  while (list != nullptr) {
    KRT_ProfileRec *r = list;
    list = list->next;
    if (head == nullptr || head->total_ticks < r->total_ticks) {
      r->next = head;
      head = r;
      continue;
    }
    KRT_ProfileRec *at = head;
    while (at->next != nullptr && at->next->total_ticks > r->total_ticks) at = at->next;
    r->next = at->next;
    at->next = r;
  }
  return head;
}

void KRT_show_profile(void) {
  if (profile == nullptr) return;
  printf("Execution profile:\n");
  profile = sort_profile(profile);
  const float total = total_time == 0 ? 1.0f : float(total_time);
  for (KRT_ProfileRec *r = profile; r != nullptr; r = r->next) {
    const float self = KRT_DIVR_F(100.0f * float(r->self_ticks), total);
    const float all = KRT_DIVR_F(100.0f * float(r->total_ticks), total);
    printf("%-32.32s %10ld %6.2f %6.2f\n", r->name, long(r->calls), double(self), double(all));
  }
}

}  // extern "C"

// A raise that finds the depth below the frame's lost activations to exit
// hooks too many; KRT_XREMOVE that finds it above met a procedure that left
// without its exit hook: its entry is still the innermost.
void krt::check_frame_depth(const KRT_Coroutine *co, const KRT_XHandler *frame, bool removing) {
  const int d = co->history_depth, saved = frame->saved_depth;
  const char *user = removing ? "KRT_XREMOVE of" : "a raise to";
  if (depth_lost) return;
  if (d < saved)
    krt::checked::fail(
        "history depth that goes below its start: depth %d at %s the handler frame at %p, "
        "linked at depth %d (an exit hook too many; the last procedure left: %s)",
        d, user, static_cast<const void *>(frame), saved, krt::history_name(co, d));
  if (d > saved && removing)
    krt::checked::fail(
        "a procedure left without KRT_PROC_OUT_F: depth %d at KRT_XREMOVE of the handler frame "
        "at %p, linked at depth %d (the innermost procedure: %s)",
        d, static_cast<const void *>(frame), saved, krt::history_name(co, d - 1));
}

extern "C" {

// The explicit history above already knows where a raise happened.
void KRT_scanStackHistory(void *, void *, KRT_BOOLEAN) {}

}  // extern "C"
