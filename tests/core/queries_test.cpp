// Queries a handler makes about its exception, the ISO exception sources,
// and the ends of a program.
#include <gtest/gtest.h>

#include <cstring>

#include "capture.h"
#include "child.h"
#include "queries_fixture.h"

namespace {

// One row per query: how and with what number to raise, which query to ask, the expected IsRTS and
// IsAssert flags, and either an answer or the text of the exception 14 the query raises.
struct QueryCase {
  int raise;
  int32_t n;
  int query;
  bool is_rts, is_assert;
  int32_t answer;              // when the query answers
  const char *fault;           // when it raises exception 14 instead
};

// Trap numbers 16, 17, 19, 20 and 21 answer 0 to 4, other numbers from 15 up answer 5, and 0 and
// 14 are not RTS exceptions. Asking the wrong kind of source, or asking with nothing raised,
// raises 14.
TEST(ExceptionQueries, AnswersAndFaults) {
  const QueryCase cases[] = {
      {RAISE_TRAP, 0, ASK_RTS_EXCEPTION, false, false, 0, "Not an RTS exception"},
      {RAISE_TRAP, 14, ASK_RTS_EXCEPTION, false, false, 0, "Not an RTS exception"},
      {RAISE_TRAP, 16, ASK_RTS_EXCEPTION, true, false, 0, nullptr},
      {RAISE_TRAP, 17, ASK_RTS_EXCEPTION, true, false, 1, nullptr},
      {RAISE_TRAP, 19, ASK_RTS_EXCEPTION, true, false, 2, nullptr},
      {RAISE_TRAP, 20, ASK_RTS_EXCEPTION, true, false, 3, nullptr},
      {RAISE_TRAP, 21, ASK_RTS_EXCEPTION, true, false, 4, nullptr},
      {RAISE_TRAP, 15, ASK_RTS_EXCEPTION, true, false, 5, nullptr},
      {RAISE_TRAP, 18, ASK_RTS_EXCEPTION, true, false, 5, nullptr},
      {RAISE_TRAP, 22, ASK_RTS_EXCEPTION, true, false, 5, nullptr},
      {RAISE_TRAP, 99, ASK_RTS_EXCEPTION, true, false, 5, nullptr},
      {RAISE_ASSERT, 7, ASK_RTS_EXCEPTION, false, true, 0, "Not an RTS exception source"},
      {RAISE_ASSERT, 7, ASK_ASSERT_CODE, false, true, 7, nullptr},
      {RAISE_ASSERT, 123, ASK_ASSERT_CODE, false, true, 123, nullptr},
      {RAISE_TRAP, 17, ASK_ASSERT_CODE, true, false, 0, "Not an ASSERT exception source"},
      {RAISE_NOTHING, 0, ASK_ASSERT_CODE, false, false, 0, "Not an exceptional execution"},
      {RAISE_NOTHING, 0, ASK_RTS_EXCEPTION, false, false, 0, "Not an exceptional execution"},
  };
  for (const auto &c : cases) {
    QueryResult r;
    ask(c.raise, c.n, c.query, &r);
    SCOPED_TRACE(testing::Message() << "raise " << c.raise << " n " << c.n << " query " << c.query);
    EXPECT_EQ(bool(r.is_rts), c.is_rts);
    EXPECT_EQ(bool(r.is_assert), c.is_assert);
    // A row with a fault expects exception 14 with exactly that text, and no answer is checked.
    if (c.fault != nullptr) {
      EXPECT_TRUE(r.raised);
      EXPECT_EQ(r.raised_number, 14);
      EXPECT_STREQ(r.raised_message, c.fault);
    } else {
      // The raised message is printed if the query raised when it should have answered.
      EXPECT_FALSE(r.raised) << r.raised_message;
      EXPECT_EQ(r.answer, c.answer);
    }
  }
}

// The child prints B before A: procedures registered for the end run last registered first. The
// end line shows both flags set, and the exit status is the halt code 3.
TEST(ExitPrograms, AtexitProceduresRunLastFirstAndHaltIsNoted) {
  ChildResult r = run_program("exits", {"halt"});
  EXPECT_EQ(r.out, "B\nA\nend: terminating 1 halted 1\n");
  EXPECT_EQ(r.status, 3);
}

TEST(ExitPrograms, NormalEndIsTerminatingWithoutHalt) {
  ChildResult r = run_program("exits", {"return"});
  EXPECT_EQ(r.out, "B\nA\nend: terminating 1 halted 0\n");
  EXPECT_EQ(r.status, 0);
}

// The exception number prints as the unsigned 4000000000, and the child ends with the library's
// abort status.
TEST(ExitPrograms, OwnSourceRaisedByTheIsoModule) {
  ChildResult r = run_program("exits", {"raise"});
  EXPECT_EQ(r.out, "\n#RTS: unhandled exception #4000000000: Lib.op: out of paper\n");
  EXPECT_EQ(r.status, KRT_ABORT_STATUS);
}

// The length counts the text's terminator: 10 keeps all of "disk full", 4 cuts it to "disk", and
// the empty text with length 1 still gets the frame.
TEST(ExceptionNotice, WritesTheFramedMessageAndReturns) {
  XRaise_BEGIN();
  const uint32_t used = KRT_usedmem, objects = KRT_objects;
  const struct {
    const char *text;
    uint32_t length;
    const char *expected;
  } cases[] = {
      {"disk full", 10, "\n*** EXCEPTION: disk full ***\n"},
      {"disk full", 4, "\n*** EXCEPTION: disk ***\n"},
      {"", 1, "\n*** EXCEPTION:  ***\n"},
  };
  for (const auto &c : cases) {
    StdoutCapture out;
    XRaise_RAISE(0, c.text, c.length);
    EXPECT_EQ(out.finish(), c.expected);
  }
  // Memory and object counts taken before the loop must be unchanged after three raises.
  EXPECT_EQ(KRT_usedmem, used) << "the private copy is freed";
  EXPECT_EQ(KRT_objects, objects);
}

// Each hook returns without effect, and setting a handler reports 0.
TEST(InterruptHooks, DoNothing) {
  KRT_EnableIpts();
  KRT_DisableIpts();
  KRT_SaveIptHandler();
  KRT_RestoreIptHandler();
  EXPECT_EQ(KRT_SetIptHandler(), 0);
}

}  // namespace
