// The end of a program: procedures that run at program end and raise, for
// each way a program ends. None of the ended program's handler frames may
// catch such a raise.
#include <gtest/gtest.h>

#include <string>

#include "child.h"
#include "krt_rts.h"
#include "report_lines.h"

namespace {

const std::string trap6_report = "\n#RTS: unhandled exception #6: zero or negative divisor\n";

// A raise in an end procedure is unhandled: the report with the history
// there is (the body's activation too, where exit or HALT was called inside
// it), status 2, and the procedures registered before it never run.
TEST(EndProcedures, RaiseInAnEndProcedureIsUnhandledWhicheverWayTheBodyEnds) {
  const struct {
    const char *way, *raiser, *out;
    int status;
  } cases[] = {
      {"return", "finally", "body: returns\nsecond\n", KRT_ABORT_STATUS},
      {"exit", "finally", "second\n", KRT_ABORT_STATUS},
      {"halt", "finally", "second\n", KRT_ABORT_STATUS},
      {"return", "atexit", "body: returns\nsecond\n", KRT_ABORT_STATUS},
      {"exit", "atexit", "second\n", KRT_ABORT_STATUS},
      {"halt", "atexit", "second\n", KRT_ABORT_STATUS},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.way) + " " + c.raiser);
    ChildResult r = run_program("ending", {c.way, c.raiser});
    std::string history = history_line("Second", 41);
    if (std::string(c.way) != "return") history += history_line("Body", 12);
    EXPECT_EQ(r.out, c.out + trap6_report + history);
    EXPECT_EQ(r.status, c.status);
  }
}

// An end procedure's own frame still catches its raise, and the program
// ends as it was going to.
TEST(EndProcedures, EndProcedureCatchesItsOwnRaise) {
  const struct {
    const char *way, *out;
    int status;
  } cases[] = {
      {"return", "body: returns\nguarded: caught 6\nfirst\n", 0},
      {"exit", "guarded: caught 6\nfirst\n", 3},
      {"halt", "guarded: caught 6\nfirst\n", 3},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.way);
    ChildResult r = run_program("ending", {c.way, "guarded"});
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.status, c.status);
  }
}

}  // namespace
