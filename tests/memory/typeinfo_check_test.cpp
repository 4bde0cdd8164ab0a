// Mistakes in the type information that generated code emits (module and
// type descriptors, pointer-layout scripts) and in KRT_NEW's arguments:
// each ends the program with one line naming it, at registration or at the
// first use of a descriptor, instead of a fault, a hang or freed objects.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "child.h"

namespace {

// One case: the program mode, whether the line must also appear without KRT_CHECK, and the
// expected line after "#RTS: ".
struct Mistake {
  const char *mode;
  bool always;  // checked without KRT_CHECK=1 too
  const char *line;  // "{at}" stands for the address the program prints first
};

// Cases marked true are run both with and without KRT_CHECK; cases marked false are run with
// KRT_CHECK=1 only.
const Mistake mistakes[] = {
    {"twice", true, "module Good is registered twice"},
    {"aba", true, "module Good is registered twice"},
    {"readonly-module", true, "module Const: its descriptor is in read-only data (registration links it)"},
    {"readonly-type", true,
     "type Const.Node (module ConstTypes): the descriptor is in read-only data (registration fixes it up)"},
    {"offsets-null", true,
     "type Bad.Node (module Bad): offsets is NULL (a record without pointers has the script {KRT_TAG_END})"},
    {"actual-null", true, "type Bad.Node (module Bad): actual is NULL (it must be the descriptor itself)"},
    {"level-0-extension", true, "type Good.Pair (module Good): base[0] (its level) is not the descriptor itself"},
    {"base-not-copied", true,
     "type Good.Pair (module Good): base[0] is not a type descriptor of level 0 (the base type's table is not "
     "copied)"},
    {"base-level-not-itself", true,
     "type Good.Pair (module Good): base[1] (its level) is not the descriptor itself"},
    {"level-16", true, "type Bad.Node (module Bad): level 16 is beyond the base table (levels 0 to 15)"},
    {"magic-0", true,
     "type (descriptor at {at}) (module Bad): magic is 0x00000000, not KRT_TD_MAGIC (0x93678150)"},
    {"zeroed", true, "type (descriptor at {at}) (module Bad): magic is 0x00000000, not KRT_TD_MAGIC (0x93678150)"},
    {"script-without-4", false,
     "type Bad.Node (module Bad), pointer-layout script item 0 (word 0): position 0 lies before the record "
     "(a position is the field's offset + 4)"},
    {"script-without-end", false,
     "type Bad.Node (module Bad), pointer-layout script item 1 (word 1): position 100 lies beyond the "
     "record's size 8 (a wrong size, or no KRT_TAG_END)"},
    {"script-empty", false,
     "type Bad.Node (module Bad), pointer-layout script item 0 (word 0): position 100 lies beyond the "
     "record's size 8 (a wrong size, or no KRT_TAG_END)"},
    {"script-record-null", false,
     "type Bad.Node (module Bad), pointer-layout script item 0 (word 0): KRT_TAG_REC names no type "
     "descriptor (NULL)"},
    {"script-record-bad", false,
     "type Bad.Node (module Bad), pointer-layout script item 0 (word 0): KRT_TAG_REC names {at}, which is "
     "not a type descriptor"},
    {"size-0", false,
     "type Bad.Node (module Bad), pointer-layout script item 0 (word 0): position 4 lies beyond the record's "
     "size 0 (a wrong size, or no KRT_TAG_END)"},
    {"size-4", false,
     "type Bad.Node (module Bad), pointer-layout script item 0 (word 0): position 8 lies beyond the record's "
     "size 4 (a wrong size, or no KRT_TAG_END)"},
    {"globals-offsets", false,
     "module Bad, globals script item 0 (word 0): 0x4 is not the address of writable data (a globals script "
     "holds addresses, not offsets)"},
    {"globals-without-end", false,
     "module Bad, globals script item 1 (word 1): 0x8 is not the address of writable data (a globals script "
     "holds addresses, not offsets)"},
    {"globals-array-swapped", false,
     "module Good, globals script item 1 (word 1): the array's last element comes before its first (first "
     "and last swapped?)"},
    {"globals-record-null", false,
     "module Good, globals script item 2 (word 4): KRT_TAG_REC names no type descriptor (NULL)"},
    {"new-null", false, "KRT_NEW: the type descriptor is NULL"},
    {"new-address-of-td-null", false,
     "KRT_NEW: the descriptor at {at} is the variable krt_td_null, not the descriptor it holds (&krt_td_null "
     "in place of krt_td_null)"},
    {"new-size-smaller", false, "KRT_NEW: size 4 is not a whole number of records of the size 8 of type Good.Node (module Good)"},
    {"new-size-larger", false, "KRT_NEW: size 12 is not a whole number of records of the size 8 of type Good.Node (module Good)"},
    {"new-size-0", false, "KRT_NEW: size 0 is not a whole number of records of the size 8 of type Good.Node (module Good)"},
    {"not-in-type-list", false, "KRT_NEW: type Good.Stray (module Good) is not in its module's type list"},
    {"guard-null-type", false, "KRT_GUARDP_F: the type descriptor is NULL"},
    {"open-element-size", false,
     "KRT_NEW_OPEN: element size 4 differs from the size 8 of type Good.Node (module Good)"},
};

// A case is named by its mode in the test's name and its messages.
void PrintTo(const Mistake &m, std::ostream *os) { *os << m.mode; }

// Programs that used to hang get this long to end; only a hang waits for it.
constexpr unsigned BOUND = 300;

// Sets or removes KRT_CHECK in this process's environment around run_program, then removes it, so
// a later run_program call does not see a value left over.
ChildResult run_typeinfo(const char *mode, bool checked) {
  if (checked) setenv("KRT_CHECK", "1", 1);
  else unsetenv("KRT_CHECK");
  ChildResult r = run_program("typeinfo", {mode}, BOUND);
  unsetenv("KRT_CHECK");
  return r;
}

// The output expected: the line, after the address the program printed
// first where the line names one.
std::string expected(const Mistake &m, const std::string &out) {
  // Example: with out "at 0x1000\n\n#RTS: ..." the prefix is "at 0x1000\n" (10 characters), and
  // substr(3, 6) drops "at " and the newline, leaving "0x1000" in place of {at}. The result is the
  // prefix, an empty line, then "#RTS: " and the line, so output without an address must begin
  // with a newline.
  std::string line = m.line, prefix;
  // find gives npos when the line names no address; the prefix then stays empty.
  const size_t at = line.find("{at}");
  if (at != std::string::npos) {
    prefix = out.substr(0, out.find('\n') + 1);  // "at 0x...\n"
    line.replace(at, 4, prefix.substr(3, prefix.size() - 4));
  }
  return prefix + "\n#RTS: " + line + "\n";
}

// Parameterised over the mistakes table, one instance per mode.
class TypeInfoMistake : public testing::TestWithParam<Mistake> {};

// The checked run must print exactly the expected text and exit with status 2; cases marked always
// repeat both checks with KRT_CHECK removed.
TEST_P(TypeInfoMistake, EndsWithOneLineNamingIt) {
  const Mistake &m = GetParam();
  ChildResult r = run_typeinfo(m.mode, true);
  EXPECT_EQ(r.out, expected(m, r.out)) << m.mode;
  EXPECT_EQ(r.status, 2) << m.mode;
  if (m.always) {
    // The unchecked run's expected text is built from its own output, because the address it
    // prints can differ from the checked run's.
    ChildResult plain = run_typeinfo(m.mode, false);
    EXPECT_EQ(plain.out, expected(m, plain.out)) << m.mode << ", without KRT_CHECK";
    EXPECT_EQ(plain.status, 2) << m.mode << ", without KRT_CHECK";
  }
}

// Test names are the modes with '-' turned into '_', because gtest parameter names accept only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Checked, TypeInfoMistake, testing::ValuesIn(mistakes),
                         [](const testing::TestParamInfo<Mistake> &info) {
                           std::string name = info.param.mode;
                           for (char &c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

// Correct type information runs as it does without the checks.
TEST(TypeInfoChecked, CorrectProgramRunsTheSame) {
  // The plain run pins the exact output and status 0, and the checked run must match it, so the
  // checks change nothing visible for correct type information.
  ChildResult plain = run_typeinfo("good", false);
  ChildResult checked = run_typeinfo("good", true);
  EXPECT_EQ(plain.out, "values 1 2 3 4 5 6, pair other 1\n");
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(checked.out, plain.out);
  EXPECT_EQ(checked.status, plain.status);
}

// Other correct programs of this folder: a component's copied type
// information, and collections of registered modules.
TEST(TypeInfoChecked, OtherCorrectProgramsRunTheSame) {
  // Each entry is a program name followed by its arguments; args takes everything after the name,
  // so collector runs with "limit" and component_host runs with none.
  const std::vector<std::vector<std::string>> programs = {{"component_host"}, {"collector", "limit"}};
  for (const auto &p : programs) {
    const std::vector<std::string> args(p.begin() + 1, p.end());
    // Removed explicitly, so the plain run is unchecked even when the test's own environment sets
    // KRT_CHECK.
    unsetenv("KRT_CHECK");
    ChildResult plain = run_program(p[0], args);
    setenv("KRT_CHECK", "1", 1);
    ChildResult checked = run_program(p[0], args);
    unsetenv("KRT_CHECK");
    // Output and status are compared against the plain run, not against fixed values.
    EXPECT_EQ(checked.out, plain.out) << p[0];
    EXPECT_EQ(checked.status, plain.status) << p[0];
  }
}

}  // namespace
