// Handler frames, raising, retry, traps and assertions, and the report of an
// exception that nothing catches.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "capture.h"
#include "child.h"
#include "exceptions_fixture.h"
#include "report_lines.h"

namespace {

struct TrapCase {
  int32_t number;
  const char *message;
};

void trap_body(void *arg) { KRT_TRAP_F(*static_cast<int32_t *>(arg)); }
void trap_g_body(void *arg) { KRT_TRAP_G(*static_cast<int32_t *>(arg)); }

// Every number runs through both trap macros, and each time the same source, number, message and
// raised state must come back. Numbers 0 to 22 have fixed texts. Any other number reads "TRAP(n)"
// with n printed unsigned, so -1 appears as 4294967295.
TEST(Exceptions, TrapNumbersAndMessages) {
  const TrapCase cases[] = {
      {0, "invalid index"},
      {1, "expression out of bounds"},
      {2, "invalid case in CASE statement"},
      {3, "invalid location"},
      {4, "function without RETURN statement"},
      {5, "whole overflow"},
      {6, "zero or negative divisor"},
      {7, "real overflow"},
      {8, "float division by zero"},
      {9, "complex overflow"},
      {10, "complex division by zero"},
      {11, "protection error"},
      {12, "SYSTEM exception"},
      {13, "COROUTINE exception"},
      {14, "EXCEPTIONS exception"},
      {15, "ASSERT"},
      {16, "type guard check"},
      {17, "out of heap space"},
      {18, "RTS internal error"},
      {19, "invalid type cast"},
      {20, "USER BREAK"},
      {21, "call to unloaded DLL"},
      {22, "stack overflow"},
      {23, "TRAP(23)"},
      {-1, "TRAP(4294967295)"},
      {1000000, "TRAP(1000000)"},
  };
  for (const auto &c : cases) {
    // Both bodies read the trap number through the same int32_t pointer, so the two macro forms
    // get exactly the same input.
    for (Body body : {trap_body, trap_g_body}) {
      Outcome out;
      // A local copy gives the body a non-const int32_t to point at, because the case array is
      // const.
      int32_t number = c.number;
      protect(body, &number, &out);
      ASSERT_TRUE(out.caught) << c.number;
      EXPECT_EQ(out.source, KRT_rtsSource);
      EXPECT_EQ(out.number, c.number);
      EXPECT_STREQ(out.message, c.message);
      EXPECT_EQ(out.state, KRT_XRAISED);
    }
  }
  // After 52 raises, the chain head must be null again, so protect has to unlink its frame after
  // every caught raise.
  EXPECT_EQ(KRT_GetCurrent()->handler_head, nullptr);
}

void assert_body(void *arg) { KRT_ASSERT_F(*static_cast<int32_t *>(arg)); }

struct AssertFC {
  int32_t code;
  const char *file;
  int32_t line;
};
// Unpacks the code, file and line and passes them to the assertion form that names a position.
void assert_fc_body(void *arg) {
  auto *a = static_cast<AssertFC *>(arg);
  KRT_ASSERT_FC(a->code, a->file, a->line);
}

TEST(Exceptions, Assertions) {
  Outcome out;
  int32_t code = 5;
  // The plain form writes its message with a space after the comma. The positioned form below
  // writes none.
  protect(assert_body, &code, &out);
  EXPECT_EQ(out.source, KRT_assertSrc);
  EXPECT_EQ(out.number, 5);
  EXPECT_STREQ(out.message, "ASSERT(FALSE, 5)");

  // A program's own assertion with a code the memory manager also uses says
  // only its code: the code is the program's to give meaning.
  code = 109;
  protect(assert_body, &code, &out);
  EXPECT_EQ(out.number, 109);
  EXPECT_STREQ(out.message, "ASSERT(FALSE, 109)");

  AssertFC a{7, "Lists.mod", 120};
  protect(assert_fc_body, &a, &out);
  EXPECT_EQ(out.source, KRT_assertSrc);
  EXPECT_EQ(out.number, 7);
  EXPECT_STREQ(out.message, "ASSERT(FALSE,7) at line 120 of Lists.mod");

  // A file name longer than the message cuts the text at 1023 characters.
  std::string file(2000, 'f');
  // Code -1 prints as 4294967295. The head is 38 characters long, so 985 of the 2000 'f's remain
  // before the cut at 1023.
  a = {-1, file.c_str(), 0};
  protect(assert_fc_body, &a, &out);
  const std::string head = "ASSERT(FALSE,4294967295) at line 0 of ";
  EXPECT_EQ(std::strlen(out.message), 1023u);
  EXPECT_EQ(std::string(out.message), head + std::string(1023 - head.size(), 'f'));
}

void raise_body(void *arg) { KRT_doRaise(static_cast<KRT_XSource *>(arg)); }

TEST(Exceptions, RaiseOwnSourceUnchanged) {
  // The source's number and message are set by the test itself. protect must hand back this same
  // object with its own text, not a runtime trap text.
  static KRT_XSource own;
  own.number = -7;
  std::strcpy(own.message, "Lib.op: failed");
  Outcome out;
  protect(raise_body, &own, &out);
  EXPECT_EQ(out.source, &own);
  EXPECT_EQ(out.number, -7);
  EXPECT_STREQ(out.message, "Lib.op: failed");
}

TEST(Exceptions, RaiseInsideHandlerGoesToOuterFrame) {
  Outcome inner, outer;
  KRT_XHandler *head = nullptr, *outer_frame = nullptr;
  // Per the fixture, the inner handler catches trap 1. Its own statements then raise trap 5. When
  // the outer handler runs, the head must already be the outer frame.
  raise_in_handler(&inner, &outer, &head, &outer_frame);
  EXPECT_TRUE(inner.caught);
  EXPECT_EQ(inner.number, 1);
  EXPECT_TRUE(outer.caught);
  EXPECT_EQ(outer.number, 5);
  EXPECT_EQ(head, outer_frame) << "the inner frame must be unlinked by the raise";
  EXPECT_EQ(KRT_GetCurrent()->handler_head, nullptr);
}

TEST(Exceptions, RaiseAfterOffSkipsTheFrame) {
  Outcome outer;
  KRT_XHandler *head = nullptr, *outer_frame = nullptr;
  // The inner frame has been switched off with KRT_XOFF but is still linked, so trap 3 passes it
  // by and the outer frame catches it. Reaching the outer handler also unlinks the inner frame.
  raise_after_off(&outer, &head, &outer_frame);
  EXPECT_TRUE(outer.caught);
  EXPECT_EQ(outer.number, 3);
  EXPECT_EQ(head, outer_frame);
  EXPECT_EQ(KRT_GetCurrent()->handler_head, nullptr);
}

TEST(Exceptions, XonKeepsTheExceptionForTheOuterFrame) {
  Outcome inner, outer;
  // KRT_XON in the inner handler keeps trap 4 active, so KRT_XREMOVE passes the same source
  // object, with its message, on to the outer frame.
  xon_propagates(&inner, &outer);
  EXPECT_TRUE(inner.caught);
  EXPECT_TRUE(outer.caught);
  EXPECT_EQ(outer.source, inner.source);
  EXPECT_EQ(outer.number, 4);
  EXPECT_STREQ(outer.message, "function without RETURN statement");
}

TEST(Exceptions, RetryRunsTheProtectedStatementsAgain) {
  // The depth is taken first so the test can check that two failed runs and their retries leave
  // the history where it started.
  const int16_t depth = KRT_GetCurrent()->history_depth;
  int clean = 0;
  // Two failing runs plus the final run that succeeds make 3 runs of the protected statements.
  EXPECT_EQ(retry_twice(&clean), 3);
  EXPECT_TRUE(clean);
  EXPECT_EQ(KRT_GetCurrent()->history_depth, depth);
  EXPECT_EQ(KRT_GetCurrent()->handler_head, nullptr);
}

TEST(Exceptions, RaiseRestoresHistoryDepthAndLine) {
  int16_t depth = -1;
  int32_t hline = -1, line1 = -1;
  // The handler runs at depth 2 although the raise came from depth 4. The current line must come
  // back as the one stored for entry 1, which is 25 here, not a line from the deeper procedures.
  depth_after_raise(&depth, &hline, &line1);
  EXPECT_EQ(depth, 2);
  EXPECT_EQ(line1, 25);
  EXPECT_EQ(hline, line1);
}

// ---- Programs that end with an unhandled exception ----

TEST(UnhandledException, ReportAndHistory) {
  // The history is printed innermost first, and each activation shows its current line: Q at 7, P
  // at 20, main at 12.
  ChildResult r = run_program("unhandled", {"index"});
  EXPECT_EQ(r.out, "\n#RTS: unhandled exception #0: invalid index\n" + history_line("Q", 7) +
                       history_line("P", 20) + history_line("main", 12));
  EXPECT_EQ(r.status, KRT_ABORT_STATUS);
}

TEST(UnhandledException, EmptyMessageHasNoColon) {
  ChildResult r = run_program("unhandled", {"empty"});
  // With an empty message the report ends right after the number, with no colon and no history
  // lines.
  EXPECT_EQ(r.out, "\n#RTS: unhandled exception #42\n");
  EXPECT_EQ(r.status, KRT_ABORT_STATUS);
}

TEST(UnhandledException, FullMessagePrintedWholeButStoredCut) {
  ChildResult r = run_program("unhandled", {"long"});
  // The history entry shows the report text stored in the coroutine from
  // position 1010 on: 13 characters, the text having been cut at 1023.
  EXPECT_EQ(r.out, "\n#RTS: unhandled exception #7: " + std::string(1024, 'x') + "\n" +
                       history_line("xxxxxxxxxxxxx", 1));
  EXPECT_EQ(r.status, KRT_ABORT_STATUS);
}

TEST(UnhandledException, KeptActiveByXon) {
  // KRT_XON keeps trap 16 active past the last frame, so it reaches the unhandled report.
  ChildResult r = run_program("unhandled", {"xon"});
  EXPECT_EQ(r.out, "\n#RTS: unhandled exception #16: type guard check\n");
  EXPECT_EQ(r.status, KRT_ABORT_STATUS);
}

TEST(UnhandledException, RemoveWithoutFrame) {
  // KRT_XREMOVE with no linked frame is itself reported as trap 18.
  ChildResult r = run_program("unhandled", {"xremove"});
  EXPECT_EQ(r.out, "\n#RTS: unhandled exception #18: RTS internal error\n");
  EXPECT_EQ(r.status, KRT_ABORT_STATUS);
}

TEST(UnhandledException, AssertionWithPosition) {
  ChildResult r = run_program("unhandled", {"assert"});
  EXPECT_EQ(r.out, "\n#RTS: unhandled exception #7: ASSERT(FALSE,7) at line 120 of Lists.mod\n" +
                       history_line("Lists.Insert", 120));
  EXPECT_EQ(r.status, KRT_ABORT_STATUS);
}

// ---- A program whose start-up has not run ----

TEST(MissingStartup, EveryServiceSaysWhatIsMissing) {
  // One text is used by services that need a running coroutine. The other is used by services that
  // need exception sources.
  const std::string no_coroutine =
      "\n#RTS: the program's start-up has not run: no running coroutine (KRT_Startup, or "
      "KRT_InitThreads and KRT_SetCurrent)\n";
  const std::string no_sources =
      "\n#RTS: the program's start-up has not run: no exception sources (KRT_Startup, or "
      "KRT_init_exceptions)\n";
  struct Case {
    std::vector<std::string> args;
    // out refers to one of the two strings above. Both live in this scope, so the references stay
    // valid through the loop.
    const std::string &out;
  };
  // Trap and assert stop for lack of exception sources. All the other services, including handler
  // with threads, stop for lack of a coroutine.
  const Case cases[] = {
      {{"trap"}, no_sources},          {{"assert"}, no_sources},
      {{"handler"}, no_coroutine},     {{"remove"}, no_coroutine},
      {{"history"}, no_coroutine},     {{"save"}, no_coroutine},
      {{"protection"}, no_coroutine},  {{"handler", "threads"}, no_coroutine},
  };
  for (const Case &c : cases) {
    const ChildResult r = run_program("no_startup", c.args);
    // Only args[0] labels a failure, so the two "handler" runs show the same label.
    EXPECT_EQ(r.out, c.out) << c.args[0];
    EXPECT_EQ(r.status, KRT_ABORT_STATUS) << c.args[0];
  }
}

// ---- The checked mode: handler frames and history hooks used wrongly ----

// Runs a program with KRT_CHECK=1 in its environment (this test program
// read its own setting before main: it stays as it was).
ChildResult run_checked(const std::string &name, const std::vector<std::string> &args) {
  // The variable is set before the child starts so the child inherits it. It is unset afterwards
  // so later plain runs do not.
  setenv("KRT_CHECK", "1", 1);
  // Several mistakes hang or loop in a program that goes on past them: a
  // check that misses must be named, not waited for.
  const ChildResult r = run_program(name, args, 300);
  unsetenv("KRT_CHECK");
  return r;
}

// The address of the frame that frame_mistakes printed first ("frame 0x...").
std::string frame_of(const std::string &out) {
  const std::string head = "frame ";
  // Output that does not begin with "frame " yields a text that matches no address, so the
  // comparison fails and shows both outputs.
  if (out.compare(0, head.size(), head) != 0) return "(no frame printed)";
  // If no newline follows, find gives npos and substr takes everything to the end.
  return out.substr(head.size(), out.find('\n') - head.size());
}

TEST(CheckedMode, FrameAndHistoryMistakesEndWithOneLine) {
  struct Case {
    const char *mistake;
    const char *line;  // %F: the frame's address
  };
  const Case cases[] = {
      {"left_off",
       "a handler frame that lies below the running stack when it is used: the frame at %F, met "
       "by KRT_XREMOVE in Main (its procedure returned without KRT_XREMOVE)"},
      {"left_armed",
       "a handler frame that lies below the running stack when it is used: the frame at %F, met "
       "by a raise in Main (its procedure returned without KRT_XREMOVE)"},
      {"link_after",
       "a handler frame that lies below the running stack when it is used: the frame at %F, met "
       "by KRT_XInitHandler in Main (its procedure returned without KRT_XREMOVE)"},
      {"linked_again",
       "a handler frame linked again while it is still linked: the frame at %F, in Main (its "
       "procedure returned without KRT_XREMOVE)"},
      {"no_setjmp",
       "a raise to a handler frame whose jump buffer was never filled: the frame at %F, in Main "
       "(_setjmp must follow KRT_XInitHandler at once)"},
      {"no_setjmp_retry",
       "KRT_XRETRY to a handler frame whose jump buffer was never filled: the frame at %F, in "
       "Main (_setjmp must follow KRT_XInitHandler at once)"},
      {"extra_exit",
       "history depth that goes below its start: KRT_PROC_OUT_F with no procedure in the history "
       "(an exit hook too many; the last procedure left: Main)"},
      {"extra_exit_raise",
       "history depth that goes below its start: depth 0 at a raise to the handler frame at %F, "
       "linked at depth 1 (an exit hook too many; the last procedure left: Main)"},
      {"missing_exit",
       "a procedure left without KRT_PROC_OUT_F: depth 2 at KRT_XREMOVE of the handler frame at "
       "%F, linked at depth 1 (the innermost procedure: P)"},
  };
  for (const Case &c : cases) {
    const ChildResult r = run_checked("frame_mistakes", {c.mistake});
    // A status of 128 + SIGALRM means the 300 s limit ended the child, so the check missed the
    // mistake instead of naming it.
    ASSERT_NE(r.status, 128 + SIGALRM) << c.mistake << ": hung, ended after 300 s";
    std::string line = c.line, printed;
    // Only extra_exit has no %F. That path prints no frame line, so printed stays empty.
    const size_t at = line.find("%F");
    if (at != std::string::npos) {
      printed = "frame " + frame_of(r.out) + "\n";
      line.replace(at, 2, frame_of(r.out));
    }
    // The whole output must be the frame line, then a blank line and one "#RTS: " line, with
    // nothing printed after it.
    EXPECT_EQ(r.out, printed + "\n#RTS: " + line + "\n") << c.mistake;
    EXPECT_EQ(r.status, KRT_ABORT_STATUS) << c.mistake;
  }
}

// The output without the frame address that frame_mistakes prints first:
// the environment's size moves the stack.
std::string without_frame(const std::string &out) {
  // The first line is dropped only when it is the frame address. That address differs between the
  // plain and checked runs.
  return out.compare(0, 6, "frame ") == 0 ? out.substr(out.find('\n') + 1) : out;
}

// Correct programs print the same and end the same in both modes.
TEST(CheckedMode, CorrectProgramsRunAsWithout) {
  // Each entry is a program name followed by its arguments.
  const std::vector<std::vector<std::string>> runs = {
      {"frame_mistakes", "correct"}, {"unhandled", "index"},   {"unhandled", "xon"},
      {"unhandled", "deep"},         {"unhandled", "assert"},  {"exits", "raise"},
      {"exits", "halt"},             {"coroutines", "cross"},  {"coroutines", "return"},
  };
  for (const auto &run : runs) {
    const std::vector<std::string> args(run.begin() + 1, run.end());
    // The plain run gets the same 300 s limit as the checked run.
    const ChildResult plain = run_program(run[0], args, 300);
    const ChildResult checked = run_checked(run[0], args);
    EXPECT_EQ(without_frame(checked.out), without_frame(plain.out)) << run[0] << " " << run[1];
    EXPECT_EQ(checked.status, plain.status) << run[0] << " " << run[1];
  }
}

}  // namespace
