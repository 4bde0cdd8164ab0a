// The stack profile: KRT_PROFILE_STACKS names a file that receives, at
// program end, one line per distinct stack in the folded form of flame-graph
// tools.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "child.h"
#include "report_lines.h"

namespace {

// A folder of its own for each test's files, removed with what is in it.
class StackProfile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/krt_stacks_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    path_ = dir_ + "/out.folded";
  }
  void TearDown() override {
    unsetenv("KRT_PROFILE_STACKS");
    unlink(path_.c_str());
    unlink((dir_ + "/out.svg").c_str());
    rmdir(dir_.c_str());
  }

  // Runs the program with the variable naming `path`.
  ChildResult run(const std::string &mode, const std::string &path) {
    setenv("KRT_PROFILE_STACKS", path.c_str(), 1);
    ChildResult r = run_program("stacks", {mode});
    unsetenv("KRT_PROFILE_STACKS");
    return r;
  }
  ChildResult run(const std::string &mode) { return run(mode, path_); }

  std::string folded() const {
    std::ifstream in(path_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::string dir_, path_;
};

TEST_F(StackProfile, CountsEachStackOutermostFirstUnderItsCoroutine) {
  ChildResult r = run("exact");
  EXPECT_EQ(r.status, 0);
  // In the order of the stacks' first ticks; the module-qualified names as
  // generated code passed them; no name is ???; separators and line ends
  // in a name are ?.
  EXPECT_EQ(folded(),
            "coroutine 1;Main 1\n"
            "coroutine 1;Main;Work.Outer 2\n"
            "coroutine 1;Main;Work.Outer;Work.Inner 4\n"
            "coroutine 1;Main;Work.Outer;Work.Other 1\n"
            "coroutine 1;Main;Work.Outer;??? 1\n"
            "coroutine 1;Main;Work.Outer;Odd?Name? 1\n"
            "coroutine 1 1\n");
  // The execution profile is printed as always, from the same 11 ticks.
  EXPECT_EQ(r.out, "Execution profile:\n" + profile_line("Main", 1, 100.0 / 11, 1000.0 / 11) +
                       profile_line("Work.Outer", 1, 200.0 / 11, 900.0 / 11) +
                       profile_line("Work.Inner", 2, 400.0 / 11, 400.0 / 11) +
                       profile_line("Work.Other", 1, 100.0 / 11, 100.0 / 11));
}

TEST_F(StackProfile, StacksDeeperThanTheBoundAreTruncated) {
  ChildResult r = run("deep");
  EXPECT_EQ(r.status, 0);
  std::string rec63;
  for (int i = 0; i < 63; i++) rec63 += ";Rec";
  EXPECT_EQ(folded(), "coroutine 1;Main 1\n"
                      "coroutine 1;Main" + rec63 + " 1\n"
                      "coroutine 1;Main" + rec63 + ";[truncated] 6\n");
}

TEST_F(StackProfile, TicksOfNewStacksGoToOneLineOnceTheTableIsFull) {
  ChildResult r = run("full");
  EXPECT_EQ(r.status, 0);
  // P0 ticked twice: a stack already kept still counts in a full table.
  std::string expected = "coroutine 1;Main;P0 2\n";
  for (int i = 1; i < 1024; i++) expected += "coroutine 1;Main;P" + std::to_string(i) + " 1\n";
  expected += "[other stacks] 6\n";
  EXPECT_EQ(folded(), expected);
}

TEST_F(StackProfile, EachCoroutineIsARootOfItsOwn) {
  ChildResult r = run("coroutines");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(folded(), "coroutine 1;Main 1\n"
                      "coroutine 2;Worker;Work.Inner 2\n"
                      "coroutine 1;Main;Work.Inner 1\n"
                      "coroutine 2;Worker 1\n");
}

// A collection's finalisers run on the collector's coroutine, which the
// profile names.
TEST_F(StackProfile, TheCollectorsCoroutineIsNamed) {
  ChildResult r = run("collector");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(folded(), "coroutine 1;Main 1\n"
                      "collector;Files.Close 2\n");
  // The flame graph shows the name on the collector's root box.
  const std::string svg = dir_ + "/out.svg";
  const std::string draw = std::string("'") + KRT_FLAMEGRAPH + "' '" + path_ + "' > '" + svg + "'";
  ASSERT_EQ(system(draw.c_str()), 0) << draw;
  std::ifstream in(svg);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("<g><title>collector (2 ticks, 66.67%)</title>"), std::string::npos)
      << text.str();
  EXPECT_NE(text.str().find(">collector</text>"), std::string::npos) << text.str();
}

TEST_F(StackProfile, WrittenWhenTheProgramEndsThroughExit) {
  ChildResult r = run("halt");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(folded(), "coroutine 1;Main;Work.Outer 2\n");
}

TEST_F(StackProfile, PathThatCannotBeOpenedGivesOneWarning) {
  const std::string path = dir_ + "/missing/out.folded";
  ChildResult r = run("quiet", path);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "#RTS: cannot open KRT_PROFILE_STACKS file " + path +
                       ": No such file or directory\n"
                       "Execution profile:\n" + profile_line("Main", 1, 0, 0));
}

TEST_F(StackProfile, EmptyVariableIsOff) {
  ChildResult r = run("quiet", "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Execution profile:\n" + profile_line("Main", 1, 0, 0));
}

// One line of the folded form: frames separated by ';', a blank, a count.
struct Line {
  std::string stack;
  long count;
};

std::vector<Line> parse(const std::string &text) {
  std::vector<Line> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const size_t blank = line.rfind(' ');
    EXPECT_NE(blank, std::string::npos) << line;
    if (blank == std::string::npos) continue;
    const std::string count = line.substr(blank + 1);
    EXPECT_EQ(count.find_first_not_of("0123456789"), std::string::npos) << line;
    lines.push_back({line.substr(0, blank), atol(count.c_str())});
  }
  return lines;
}

// Under the real clock the shares of the ticks follow the shares of the
// work, three to one; how many ticks there are depends on the machine.
TEST_F(StackProfile, SharesOfTicksFollowTheWork) {
  ChildResult r = run("shares");
  EXPECT_EQ(r.status, 0);
  std::map<std::string, long> counts;
  long total = 0;
  for (const Line &l : parse(folded())) {
    EXPECT_EQ(l.stack.rfind("coroutine 1", 0), 0u) << l.stack;
    counts[l.stack] += l.count;
    total += l.count;
  }
  const long inner = counts["coroutine 1;Main;Work.Outer;Work.Inner"];
  const long other = counts["coroutine 1;Main;Work.Outer;Work.Other"];
  ASSERT_GE(inner + other, 200) << folded();
  EXPECT_GE(total, inner + other);
  const double share = double(inner) / double(inner + other);
  EXPECT_GT(share, 0.6) << folded();
  EXPECT_LT(share, 0.9) << folded();
}

// The flame graph of the exact case: one box per frame, as wide as its
// count, each standing on its caller's, in a well-formed SVG.
TEST_F(StackProfile, FlameGraphScriptDrawsTheFile) {
  ASSERT_EQ(run("exact").status, 0);
  const std::string svg = dir_ + "/out.svg";
  const std::string draw = std::string("'") + KRT_FLAMEGRAPH + "' '" + path_ + "' > '" + svg + "'";
  ASSERT_EQ(system(draw.c_str()), 0) << draw;
  ASSERT_EQ(system(("xmllint --noout '" + svg + "'").c_str()), 0);

  struct Box {
    std::string name;
    long count;
    double x, y, width;
  };
  std::vector<Box> boxes;
  std::ifstream in(svg);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("<g><title>", 0) != 0) continue;
    char name[64] = {};
    Box b;
    ASSERT_EQ(sscanf(line.c_str(), "<g><title>%63[^(](%ld tick", name, &b.count), 2) << line;
    const size_t rect = line.find("<rect ");
    ASSERT_NE(rect, std::string::npos) << line;
    ASSERT_EQ(sscanf(line.c_str() + rect, "<rect x=\"%lf\" y=\"%lf\" width=\"%lf\"", &b.x, &b.y,
                     &b.width), 3)
        << line;
    b.name = name;
    b.name.pop_back();  // the blank before the count
    boxes.push_back(b);
  }
  const std::map<std::string, long> expected = {
      {"all", 11},       {"coroutine 1", 11}, {"Main", 10},    {"Work.Outer", 9},
      {"Work.Inner", 4}, {"Work.Other", 1},   {"???", 1},      {"Odd?Name?", 1}};
  std::map<std::string, long> drawn;
  for (const Box &b : boxes) drawn[b.name] += b.count;
  EXPECT_EQ(drawn, expected);
  // 1200 pixels less 10 on either side for 11 ticks; two decimals.
  for (const Box &b : boxes) {
    EXPECT_NEAR(b.width, b.count * 1180.0 / 11, 0.006) << b.name;
    if (b.name == "all") continue;
    bool stands = false;
    for (const Box &c : boxes)
      stands |= c.y == b.y + 16 && c.x <= b.x + 0.006 && b.x + b.width <= c.x + c.width + 0.012;
    EXPECT_TRUE(stands) << b.name;
  }
}

// Equal stacks add up, also across files; a line that is no folded stack is
// left out and makes the status 1.
TEST_F(StackProfile, FlameGraphScriptAddsEqualStacksAndRefusesOtherLines) {
  {
    std::ofstream(path_) << "A;B 2\nA;B 3\nno count here\n";
  }
  const std::string svg = dir_ + "/out.svg";
  const std::string draw = std::string("'") + KRT_FLAMEGRAPH + "' '" + path_ + "' '" + path_ +
                           "' > '" + svg + "' 2>/dev/null";
  const int status = system(draw.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  std::ifstream in(svg);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("<title>B (10 ticks, 100.00%)</title>"), std::string::npos) << text.str();
  EXPECT_EQ(text.str().find("no count"), std::string::npos) << text.str();
}

}  // namespace
