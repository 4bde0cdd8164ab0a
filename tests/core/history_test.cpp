// The procedure history, the execution profile and the stack scan.
#include <gtest/gtest.h>

#include <string>

#include "capture.h"
#include "child.h"
#include "krt_rts.h"
#include "report_lines.h"

namespace {

class History : public ::testing::Test {
 protected:
  // Every test must begin with an empty history. The tests leave it empty again by printing it, by
  // exit hooks, or by restoring a saved depth.
  void SetUp() override { ASSERT_EQ(KRT_GetCurrent()->history_depth, 0); }
};

TEST_F(History, PrintsInnermostFirstWithCallerLines) {
  // Setting KRT_hline after an entry gives the current line inside that procedure. P shows 20
  // because its line was never changed before Q was entered.
  KRT_PROC_INP_F("main", 10);
  KRT_hline = 12;
  KRT_PROC_INP_F("P", 20);
  KRT_PROC_INP_F("Q", 30);
  KRT_hline = 7;
  StdoutCapture out;
  KRT_show_history();
  EXPECT_EQ(out.finish(), history_line("Q", 7) + history_line("P", 20) + history_line("main", 12));
  // Printing the history must also empty it.
  EXPECT_EQ(KRT_GetCurrent()->history_depth, 0);
}

TEST_F(History, ExitRestoresCallerLineAndNamesAreCut) {
  KRT_PROC_INP_F("AVeryLongProcedureNameIndeed", 5);
  KRT_hline = 6;
  KRT_PROC_INP_F(nullptr, 40);
  KRT_hline = 41;
  KRT_PROC_INP_F("Inner", 50);
  // Each exit restores the line the caller had when it made the call: first 41, then 6.
  KRT_PROC_OUT_F();
  EXPECT_EQ(KRT_hline, 41);
  KRT_PROC_OUT_F();
  EXPECT_EQ(KRT_hline, 6);
  // This entry takes the depth freed by the two exits. Only it and the first procedure are
  // printed.
  KRT_PROC_INP_F(nullptr, 60);
  StdoutCapture out;
  KRT_show_history();
  EXPECT_EQ(out.finish(), "???\n" + history_line("AVeryLongProcedureNameIndeed", 6));
}

TEST_F(History, DeepHistoryIsTruncated) {
  // 300 entries are counted, but only entries 0 to 255 are stored. The printout starts with the
  // truncation notice.
  for (int i = 0; i < 300; i++) KRT_PROC_INP_F("Rec", i);
  EXPECT_EQ(KRT_GetCurrent()->history_depth, 300);
  StdoutCapture out;
  KRT_show_history();
  std::string text = out.finish();
  const std::string head = "History stack was truncated - not enough room.\n";
  ASSERT_EQ(text.compare(0, head.size(), head), 0);
  // Entry i was entered at line i, which was also the line at which it
  // called entry i + 1; entries past 255 were never written.
  std::string expected = head;
  for (int i = 255; i >= 0; i--) expected += history_line("Rec", i);
  EXPECT_EQ(text, expected);
  EXPECT_EQ(KRT_GetCurrent()->history_depth, 0);
}

TEST_F(History, SaveAndRestoreDropActivations) {
  KRT_PROC_INP_F("A", 1);
  KRT_hline = 3;
  int16_t saved;
  // The saved depth is 1, so restoring it drops B and C without their exit hooks.
  KRT_HIS_SAVE(&saved);
  KRT_PROC_INP_F("B", 10);
  KRT_PROC_INP_F("C", 20);
  KRT_HIS_RESTORE(saved);
  EXPECT_EQ(KRT_GetCurrent()->history_depth, 1);
  KRT_PROC_OUT_F();
  EXPECT_EQ(KRT_GetCurrent()->history_depth, 0);
}

// The depth is 16 bits wide: it must neither wrap negative, which would
// print no history at all, nor go below 0.
TEST(HistoryPrograms, ReportFromBeyondTheCountedDepthIsTruncated) {
  ChildResult r = run_program("unhandled", {"deep"});
  std::string expected = "\n#RTS: unhandled exception #0: invalid index\n"
                         "History stack was truncated - not enough room.\n";
  for (int i = 255; i >= 0; i--) expected += history_line("Rec", i);
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.status, KRT_ABORT_STATUS);
}

TEST(HistoryPrograms, ExitHooksBelowDepthZeroChangeNothing) {
  // Extra exit hooks at depth 0 leave the depth and the report exactly as they were.
  ChildResult r = run_program("unhandled", {"extra_exits"});
  EXPECT_EQ(r.out, "\n#RTS: unhandled exception #0: invalid index\n" + history_line("Q", 7) +
                       history_line("P", 20) + history_line("main", 12));
  EXPECT_EQ(r.status, KRT_ABORT_STATUS);
}

TEST(Profile, RecursiveProcedureCountsTicksOnce) {
  // fib is called twice but gets only 50 %, not 100 %, because a tick counts once for a procedure
  // even when it has two activations on the stack.
  ChildResult r = run_program("profile", {"recursive"});
  EXPECT_EQ(r.out, "Execution profile:\n" + profile_line("main", 1, 50.0, 100.0) +
                       profile_line("fib", 2, 50.0, 50.0));
  EXPECT_EQ(r.status, 0);
}

TEST(Profile, SortedByTotalTicksLaterEqualFirst) {
  ChildResult r = run_program("profile", {"sort"});
  // The list is ordered by total ticks, 500, 300, 300, 100. B and C are equal, and B comes first.
  EXPECT_EQ(r.out, "Execution profile:\n" + profile_line("D", 1, 0, 500) +
                       profile_line("B", 1, 0, 300) + profile_line("C", 1, 0, 300) +
                       profile_line("A", 1, 0, 100));
}

TEST(Profile, NoTicksGiveZeroPercentages) {
  // Equal counts: each record processed (newest first) goes right behind
  // the head, in front of the records processed before it.
  ChildResult r = run_program("profile", {"idle"});
  EXPECT_EQ(r.out, "Execution profile:\n" + profile_line("D", 1, 0, 0) +
                       profile_line("A", 1, 0, 0) + profile_line("B", 1, 0, 0) +
                       profile_line("C", 1, 0, 0));
}

TEST(Profile, RealClockTicksTheActiveProcedure) {
  ChildResult r = run_program("profile", {"clock"});
  EXPECT_EQ(r.status, 0);
  char name[64] = {};
  long calls = 0;
  double self = 0, total = 0;
  // Only the first profile line is parsed: busy must hold more than half of the ticks, both self
  // and total.
  ASSERT_EQ(sscanf(r.out.c_str(), "Execution profile:\n%63s %ld %lf %lf", name, &calls, &self,
                   &total), 4)
      << r.out;
  EXPECT_STREQ(name, "busy");
  EXPECT_EQ(calls, 1);
  EXPECT_GT(self, 50.0);
  EXPECT_GT(total, 50.0);
}

TEST(Profile, ClockStopsBeforeTheProfileIsPrinted) {
  ChildResult r = run_program("profile", {"stops"});
  EXPECT_EQ(r.status, 0);
  // The profile must start the output with main's line, and the program's own stop message must be
  // the last line.
  EXPECT_EQ(r.out.rfind("Execution profile:\nmain ", 0), 0u) << r.out;
  const std::string last = "\nprofiling clock stopped\n";
  ASSERT_GE(r.out.size(), last.size()) << r.out;
  EXPECT_EQ(r.out.substr(r.out.size() - last.size()), last) << r.out;
}

// ---- Stack scan ----

void *returns[4];

// Records its own return address, then scans from 4 bytes above its frame up to the coroutine's
// stack base. The empty asm after each call keeps that call from becoming a tail call, so every
// level keeps a frame.
__attribute__((noinline)) void scan_here(KRT_BOOLEAN exact) {
  returns[0] = __builtin_return_address(0);
  void *from = static_cast<char *>(__builtin_frame_address(0)) + 4;
  KRT_STACK_SCAN_PROC(from, KRT_GetCurrent()->stack_base, exact);
  asm volatile("" ::: "memory");
}
__attribute__((noinline)) void level2(KRT_BOOLEAN exact) {
  returns[1] = __builtin_return_address(0);
  scan_here(exact);
  asm volatile("" ::: "memory");
}
__attribute__((noinline)) void level1(KRT_BOOLEAN exact) {
  returns[2] = __builtin_return_address(0);
  level2(exact);
  asm volatile("" ::: "memory");
}

TEST(StackScan, FollowsTheFramesOfTheActiveCalls) {
  for (KRT_BOOLEAN exact : {KRT_BOOLEAN(0), KRT_BOOLEAN(1)}) {
    level1(exact);
    const KRT_Coroutine *co = KRT_GetCurrent();
    // At least three return addresses must be found, innermost first: the return out of scan_here,
    // then out of level2, then out of level1.
    ASSERT_GE(co->trace_count, 3);
    // With `exact` the word at `from` is taken unchecked instead of being
    // found by the search; here it is a return address either way.
    EXPECT_EQ(co->trace[0], returns[0]);
    EXPECT_EQ(co->trace[1], returns[1]);
    EXPECT_EQ(co->trace[2], returns[2]);
    // Each stored address must pass KRT_IS_CALL. The loop stops at 256 because no more entries are
    // stored.
    for (int i = 0; i < co->trace_count && i < 256; i++)
      EXPECT_NE(KRT_IS_CALL(reinterpret_cast<uint32_t>(co->trace[i])), 0u) << i;
  }
}

int recursion_left;
__attribute__((noinline)) void recurse() {
  // The post-decrement is true for 300 down to 1, so there are 301 nested activations before the
  // scan.
  if (recursion_left-- > 0) {
    recurse();
  } else {
    scan_here(0);
  }
  asm volatile("" ::: "memory");
}

TEST(StackScan, MoreThan256CallsAreCountedAllAndStoredFirst256) {
  recursion_left = 300;
  recurse();
  const KRT_Coroutine *co = KRT_GetCurrent();
  // The count includes all frames. Entries 1 to 255 are equal because each is the same return
  // point inside recurse.
  EXPECT_GT(co->trace_count, 300);
  EXPECT_EQ(co->trace[0], returns[0]);
  for (int i = 1; i < 256; i++) EXPECT_EQ(co->trace[i], co->trace[1]) << i;
}

}  // namespace
