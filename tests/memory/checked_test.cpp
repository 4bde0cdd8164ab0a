// The checked mode's questions about the heap: each mistake of
// programs/checked_heap.c ends the program with one line naming it and
// status 2 when KRT_CHECK=1, and a correct program runs as without it.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <ostream>
#include <string>
#include <vector>

#include "common/child.h"

namespace {

struct CheckedMode {
  // Child programs started in this scope see KRT_CHECK=1 or no KRT_CHECK. The destructor always
  // removes it, so later tests run without checked mode.
  explicit CheckedMode(bool on) {
    if (on) setenv("KRT_CHECK", "1", 1);
    else unsetenv("KRT_CHECK");
  }
  ~CheckedMode() { unsetenv("KRT_CHECK"); }
};

// The program's first line: the two addresses (or values) its mistake
// involves, as %p prints them.
struct Shown {
  std::string a, b;
};

Shown shown(const std::string &out) {
  char a[32] = "", b[32] = "";
  // Fewer than two words yields empty strings, which the test reports as no addresses shown.
  if (sscanf(out.c_str(), "%31s %31s", a, b) != 2) return {};
  return {a, b};
}

// The line the checked mode ends with; "%A" and "%B" stand for the shown
// addresses.
std::string expected(std::string line, const Shown &s) {
  // Every occurrence of %A and %B is replaced, not only the first.
  for (const auto &[mark, value] : {std::pair{std::string("%A"), s.a}, std::pair{std::string("%B"), s.b}})
    for (size_t at; (at = line.find(mark)) != std::string::npos;) line.replace(at, mark.size(), value);
  return line;
}

struct Mistake {
  const char *mode;
  const char *line;
};

// Each mode is passed to checked_heap as its one argument; its line is what checked mode must end
// the program with.
const Mistake MISTAKES[] = {
    {"integer-field",
     "#RTS: collection: the Both object at %A holds %B at offset 4 (script position 8), which is neither NIL nor "
     "an object"},
    {"without-plus-4",
     "#RTS: collection: the Counted object at %A holds %B at offset 0 (script position 4), which is neither NIL "
     "nor an object"},
    {"integer-global",
     "#RTS: collection: module Roots's global at %A holds %B, which is neither NIL nor an object"},
    {"forgotten-global",
     "#RTS: collection: the global at %A points at the Node object at %B, which no root reaches: the sweep would "
     "free it"},
    {"untyped-array",
     "#RTS: collection: word 1 of the untyped object at %A points at the Node object at %B, which no root "
     "reaches: the sweep would free it"},
    {"finaliser-outside", "#RTS: finaliser registered for %A, which is not a heap object"},
    {"finaliser-twice", "#RTS: finaliser %B registered twice for the Node object at %A"},
    {"guard-outside", "#RTS: type guard for Node on %A, which is not a heap object"},
    {"exact-guard-outside", "#RTS: type guard for Node on %A, which is not a heap object"},
    {"workspace-in-object",
     "#RTS: coroutine workspace at %A (16384 bytes) lies in the untyped object at %B, which the "
     "collector may free or move"},
};

// Names the case by its mode in test listings.
void PrintTo(const Mistake &m, std::ostream *os) { *os << m.mode; }

class CheckedHeap : public ::testing::TestWithParam<Mistake> {};

TEST_P(CheckedHeap, EndsWithOneLine) {
  const Mistake &m = GetParam();
  CheckedMode on(true);
  ChildResult r = run_program("checked_heap", {m.mode});
  const Shown s = shown(r.out);
  ASSERT_FALSE(s.a.empty()) << m.mode << ": no addresses shown: " << r.out;
  // The output must be exactly the program's own first line, an empty line, the expected line and
  // a newline, with nothing else.
  const std::string first_line = r.out.substr(0, r.out.find('\n') + 1);
  EXPECT_EQ(r.out, first_line + "\n" + expected(m.line, s) + "\n") << m.mode;
  EXPECT_EQ(r.status, 2) << m.mode;
}

INSTANTIATE_TEST_SUITE_P(Mistakes, CheckedHeap, ::testing::ValuesIn(MISTAKES),
                         [](const auto &info) {
                           std::string name = info.param.mode;
                           for (char &c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

TEST(CheckedHeap, CorrectProgramRunsAsWithout) {
  ChildResult plain, checked;
  {
    CheckedMode off(false);
    // The same program and argument run once without checked mode and once with it; both output
    // and status must agree, and the plain run must match the known text.
    plain = run_program("checked_heap", {"correct"});
  }
  {
    CheckedMode on(true);
    checked = run_program("checked_heap", {"correct"});
  }
  EXPECT_EQ(plain.out, "finalised 100, other holds 3\n");
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(checked.out, plain.out);
  EXPECT_EQ(checked.status, plain.status);
}

// Correct programs of the collector's other tests print the same in the
// checked mode.
struct Invocation {
  const char *program;
  std::vector<std::string> args;
};

class CheckedCorrect : public ::testing::TestWithParam<Invocation> {};

// Nothing fixes the expected output here; checked mode must only reproduce the plain run's output
// and exit status.
TEST_P(CheckedCorrect, PrintsTheSame) {
  const Invocation &run = GetParam();
  ChildResult plain, checked;
  {
    CheckedMode off(false);
    plain = run_program(run.program, run.args);
  }
  {
    CheckedMode on(true);
    checked = run_program(run.program, run.args);
  }
  EXPECT_EQ(checked.out, plain.out) << run.program;
  EXPECT_EQ(checked.status, plain.status) << run.program;
}

// Shows a case as the program followed by its arguments.
void PrintTo(const Invocation &run, std::ostream *os) {
  *os << run.program;
  for (const std::string &a : run.args) *os << ' ' << a;
}

INSTANTIATE_TEST_SUITE_P(Programs, CheckedCorrect,
                         ::testing::Values(Invocation{"collector", {"trace"}}, Invocation{"collector", {"limit"}},
                                           Invocation{"gctrace", {"counters"}}, Invocation{"budget", {"trees", "8", "4"}}));

}  // namespace
