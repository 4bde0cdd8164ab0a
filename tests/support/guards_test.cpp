// The guards of the stacks: a stack that runs past its end is reported, as
// trap 22 or in one line, and ends the program with the failure status; no
// memory is overwritten silently. Every case is a program of its own.
#include <gtest/gtest.h>

#include <string>

#include "child.h"
#include "core/report_lines.h"
#include "krt_services.h"

namespace {

const std::string kOverflow = "\n#RTS: unhandled exception #22: stack overflow\n";

// How a fault that is no stack's overflow ends: killed by SIGSEGV, or, under
// AddressSanitizer, whose handler the run-time's passes it to, the
// sanitizer's report and its exit status.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kFaultStatus = 1;
#else
constexpr int kFaultStatus = 128 + 11;
#endif

struct Case {
  const char *mode;
  std::string out;
  int status;
};

TEST(StackGuards, OverflowsAreReported) {
  const Case cases[] = {
      // Unbounded recursion of the main program: the report and the history,
      // and the armed handler frame is passed over.
      {"main", kOverflow + history_line("Main", 12), KRT_ABORT_STATUS},
      // The same in a coroutine whose workspace has room for a protected page.
      {"coroutine", kOverflow + history_line("Deep.Body", 7), KRT_ABORT_STATUS},
      // The smallest workspace: the overrun is found when the coroutine
      // transfers, and trap 22 is raised in it, each time; its record (the
      // history depth) is intact.
      {"small",
       "caught in the coroutine: #22 stack overflow, depth 1\ncaught again: #22\n", 0},
      // A tick of the profiling clock in a coroutine.
      {"tick", "the tick left the stack alone\n", 0},
      // Faults that are no stack's overflow stay the program's.
      {"segv", "", kFaultStatus},
      {"own", "the program's own handler\n", 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    const ChildResult r = run_program("overflow", {c.mode});
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.status, c.status);
  }
}

// A suspended coroutine's stack cannot raise: the collection that finds its
// check word overwritten ends the program with one line naming it.
TEST(StackGuards, CollectionFindsASpoiledSuspendedStack) {
  const ChildResult r = run_program("overflow", {"collect"});
  const std::string head = "coroutine at ";
  ASSERT_EQ(r.out.compare(0, head.size(), head), 0) << r.out;
  const std::string record = r.out.substr(head.size(), r.out.find('\n') - head.size());
  EXPECT_EQ(r.out, head + record + "\n\n#RTS: stack overflow: the suspended coroutine at " +
                       record + " has run past the bottom of its stack\n");
  EXPECT_EQ(r.status, KRT_ABORT_STATUS);
}

}  // namespace
