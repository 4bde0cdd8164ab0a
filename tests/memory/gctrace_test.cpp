// The collector trace (KRT_GCTRACE): a program with a known allocation
// pattern prints the heap's counters around each explicit collection, and
// each trace line must agree with them; the causes, the trace file, a file
// that cannot be opened, and the trace being off by default. Nothing here
// depends on the clock: the pause figures are checked for their form and
// for their parts adding up to no more than the whole.
#include <gtest/gtest.h>

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "child.h"

namespace {

// KRT_GCTRACE for the children started while it lives (unset with nullptr).
struct GcTraceVariable {
  explicit GcTraceVariable(const char *value) {
    if (value == nullptr) unsetenv("KRT_GCTRACE");
    else setenv("KRT_GCTRACE", value, 1);
  }
  ~GcTraceVariable() { unsetenv("KRT_GCTRACE"); }
};

ChildResult run(const char *trace, const char *mode) {
  GcTraceVariable variable(trace);
  return run_program("gctrace", {mode});
}

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool is_trace(const std::string &line) { return line.rfind("gc ", 0) == 0; }

std::string without_trace(const std::string &text) {
  std::string out;
  for (const std::string &line : lines_of(text))
    if (!is_trace(line)) out += line + "\n";
  return out;
}

// The fields of a line, in order, and their values.
struct Fields {
  std::vector<std::string> keys;
  std::map<std::string, std::string> values;
  uint64_t number(const std::string &key) const { return std::stoull(values.at(key)); }
};

Fields fields_of(const std::string &line) {
  Fields f;
  std::istringstream in(line);
  std::string word;
  in >> word;  // "gc"
  in >> word;
  f.keys.push_back("#");
  f.values["#"] = word;
  while (in >> word) {
    const size_t eq = word.find('=');
    const std::string key = word.substr(0, eq);
    f.keys.push_back(key);
    f.values[key] = eq == std::string::npos ? "" : word.substr(eq + 1);
  }
  return f;
}

// The key=value pairs of a "before ..." or "after ..." line of the program.
std::map<std::string, std::string> counters_of(const std::string &line) {
  std::map<std::string, std::string> values;
  std::istringstream in(line);
  std::string word;
  in >> word;
  while (in >> word) {
    const size_t eq = word.find('=');
    values[word.substr(0, eq)] = word.substr(eq + 1);
  }
  return values;
}

bool is_decimal(const std::string &s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

const std::vector<std::string> KEYS = {"#",        "cause",     "defrag",   "time_us",     "heap",
                                       "objects",  "freed",     "blocks",   "busy",        "finalised",
                                       "pause_us", "mark_us",   "sweep_us", "finalise_us", "compact_us",
                                       "limit"};

// The form every line has, whatever the cycle.
void check_form(const Fields &f, uint64_t number) {
  ASSERT_EQ(f.keys, KEYS);
  EXPECT_EQ(f.values.at("#"), std::to_string(number));
  for (const char *key : {"time_us", "blocks", "busy", "finalised", "pause_us", "mark_us",
                          "sweep_us", "finalise_us", "compact_us", "limit"})
    EXPECT_TRUE(is_decimal(f.values.at(key))) << key << "=" << f.values.at(key);
  for (const char *key : {"heap", "objects"}) {
    const std::string &v = f.values.at(key);
    const size_t arrow = v.find("->");
    ASSERT_NE(arrow, std::string::npos) << key << "=" << v;
    EXPECT_TRUE(is_decimal(v.substr(0, arrow)) && is_decimal(v.substr(arrow + 2))) << key << "=" << v;
  }
  const std::string &freed = f.values.at("freed");
  EXPECT_TRUE(is_decimal(freed[0] == '-' ? freed.substr(1) : freed)) << freed;
  EXPECT_LE(f.number("mark_us") + f.number("sweep_us") + f.number("finalise_us") +
                f.number("compact_us"),
            f.number("pause_us"));
  if (f.values.at("defrag") == "no") {
    EXPECT_EQ(f.values.at("compact_us"), "0");
  }
}

std::string before_of(const Fields &f, const std::string &key) {
  const std::string &v = f.values.at(key);
  return v.substr(0, v.find("->"));
}
std::string after_of(const Fields &f, const std::string &key) {
  const std::string &v = f.values.at(key);
  return v.substr(v.find("->") + 2);
}

struct Cycle {
  std::string label;  // the program's line before the collection; "" for one it did not ask for
  Fields fields;
};

// Checks every line's form and numbering and, for each explicit collection,
// that the line agrees with the counters the program printed before and
// after it; returns the cycles in order.
std::vector<Cycle> check_trace(const std::string &out) {
  const std::vector<std::string> lines = lines_of(out);
  std::vector<Cycle> cycles;
  for (size_t i = 0; i < lines.size(); i++) {
    if (!is_trace(lines[i])) continue;
    Cycle c{"", fields_of(lines[i])};
    check_form(c.fields, cycles.size() + 1);
    if (i >= 2 && lines[i - 1].rfind("before ", 0) == 0) {
      c.label = lines[i - 2];
      EXPECT_EQ(c.fields.values.at("cause"), "explicit") << lines[i];
      const auto before = counters_of(lines[i - 1]);
      EXPECT_EQ(before_of(c.fields, "heap"), before.at("used")) << lines[i];
      EXPECT_EQ(before_of(c.fields, "objects"), before.at("objects")) << lines[i];
      if (i + 1 < lines.size() && lines[i + 1].rfind("after ", 0) == 0) {
        const auto after = counters_of(lines[i + 1]);
        EXPECT_EQ(after_of(c.fields, "heap"), after.at("used")) << lines[i];
        EXPECT_EQ(after_of(c.fields, "objects"), after.at("objects")) << lines[i];
        EXPECT_EQ(c.fields.values.at("freed"),
                  std::to_string(std::stoll(before.at("objects")) - std::stoll(after.at("objects"))));
        EXPECT_EQ(c.fields.values.at("blocks"), after.at("blocks")) << lines[i];
        EXPECT_EQ(c.fields.values.at("busy"), after.at("busy")) << lines[i];
        EXPECT_EQ(c.fields.values.at("limit"), after.at("limit")) << lines[i];
      } else {
        ADD_FAILURE() << "no counters after " << lines[i];
      }
    }
    cycles.push_back(c);
  }
  return cycles;
}

// The program's line before each collection of the counters run.
const char *const COUNTERS_LABELS[] = {"small", "every size", "defragmentation", "finaliser",
                                       "nothing to free"};

TEST(GcTrace, EachLineAgreesWithTheCountersAroundAnExplicitCollection) {
  const ChildResult r = run("1", "counters");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<Cycle> cycles = check_trace(r.out);
  ASSERT_EQ(cycles.size(), 5u) << r.out;
  for (size_t i = 0; i < cycles.size(); i++) {
    const Fields &f = cycles[i].fields;
    const std::string &label = cycles[i].label;
    EXPECT_EQ(label, COUNTERS_LABELS[i]);
    EXPECT_EQ(f.values.at("defrag"), label == "defragmentation" ? "yes" : "no") << label;
    EXPECT_EQ(f.values.at("finalised"), label == "finaliser" ? "1" : "0") << label;
  }
  // 50 small objects dropped, then 20 normal and 3 large ones.
  EXPECT_EQ(cycles[0].fields.values.at("freed"), "50");
  EXPECT_EQ(cycles[1].fields.values.at("freed"), "23");
}

TEST(GcTrace, NamesWhatStartedEachCollection) {
  const ChildResult r = run("1", "causes");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<Cycle> cycles = check_trace(r.out);
  std::vector<std::string> seen;
  for (const Cycle &c : cycles)
    seen.push_back(c.fields.values.at("cause") + "/" + c.fields.values.at("defrag"));
  const std::vector<std::string> expected = {"explicit/no", "alloc/no",   "explicit/no", "limit/no",
                                             "explicit/no", "explicit/no", "local/no",   "local/yes"};
  EXPECT_EQ(seen, expected) << r.out;
  EXPECT_NE(r.out.find("local heap none\n"), std::string::npos) << r.out;
}

struct TempDir {
  std::string path;
  TempDir() {
    char name[] = "/tmp/gctrace_test.XXXXXX";
    if (mkdtemp(name) != nullptr) path = name;
  }
  // The tests make at most the one file `trace` inside.
  ~TempDir() {
    if (path.empty()) return;
    unlink((path + "/trace").c_str());
    rmdir(path.c_str());
  }
};

std::string without_times(const std::string &line) {
  std::string out;
  std::istringstream in(line);
  for (std::string word; in >> word;) {
    const size_t eq = word.find('=');
    if (eq != std::string::npos && eq >= 3 && word.compare(eq - 3, 3, "_us") == 0) continue;
    out += word + " ";
  }
  return out;
}

TEST(GcTrace, AFileGetsTheLinesAppendedAndIsCreatedAsTheUmaskAllows) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  const std::string file = dir.path + "/trace";
  const ChildResult on_stderr = run("1", "counters");
  const mode_t old_mask = umask(027);
  const ChildResult first = run(file.c_str(), "counters");
  umask(old_mask);
  const ChildResult second = run(file.c_str(), "counters");
  ASSERT_EQ(first.status, 0);
  ASSERT_EQ(second.status, 0);
  // Standard output and error carry nothing but the program's own lines.
  EXPECT_EQ(first.out, without_trace(on_stderr.out));
  EXPECT_EQ(second.out, first.out);

  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  const std::vector<std::string> lines = lines_of(text.str());
  std::vector<std::string> expected;
  for (const std::string &line : lines_of(on_stderr.out))
    if (is_trace(line)) expected.push_back(without_times(line));
  ASSERT_EQ(expected.size(), 5u);
  ASSERT_EQ(lines.size(), 2 * expected.size()) << text.str();
  for (size_t i = 0; i < lines.size(); i++) {
    EXPECT_EQ(without_times(lines[i]), expected[i % expected.size()]);
    check_form(fields_of(lines[i]), i % expected.size() + 1);
  }
}

TEST(GcTrace, AFileThatCannotBeOpenedGivesOneWarningAndTheProgramRunsOn) {
  TempDir dir;
  ASSERT_FALSE(dir.path.empty());
  const ChildResult off = run(nullptr, "counters");
  ASSERT_EQ(off.status, 0);
  const struct {
    std::string path;
    int error;
  } cases[] = {{dir.path + "/missing/trace", ENOENT}, {dir.path, EISDIR}};
  for (const auto &c : cases) {
    const ChildResult r = run(c.path.c_str(), "counters");
    EXPECT_EQ(r.status, off.status) << c.path;
    EXPECT_EQ(r.out, "#RTS: KRT_GCTRACE: cannot open " + c.path + ": " + strerror(c.error) + "\n" + off.out)
        << c.path;
  }
}

TEST(GcTrace, IsOffUnlessTheVariableTurnsItOn) {
  const ChildResult on = run("1", "counters");
  const std::string program_only = without_trace(on.out);
  const char *const values[] = {nullptr, "", "0"};
  for (const char *value : values) {
    const ChildResult r = run(value, "counters");
    EXPECT_EQ(r.status, 0) << (value ? value : "(unset)");
    EXPECT_EQ(r.out, program_only) << (value ? value : "(unset)");
  }
  EXPECT_NE(on.out, program_only);
}

}  // namespace
