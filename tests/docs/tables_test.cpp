// The tables of the documentation that restate the code: the trap texts
// against the messages KRT_TRAP_F makes, the assertion codes against
// KRT_ASSERTIONS, the heap's settings against their values at start-up.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "catch_trap.h"
#include "krt_heap.h"

namespace {

// The cells of the table that follows the marker <!-- table NAME --> in the
// page of docs/, header and separator rows left out, each cell trimmed.
std::vector<std::vector<std::string>> table_rows(const std::string &file, const std::string &name) {
  // Reads the page from KRT_DOCS_DIR; an unreadable page fails the expectation and then yields no
  // rows, since the reads below find nothing.
  std::ifstream page(KRT_DOCS_DIR "/" + file);
  EXPECT_TRUE(page.good()) << "cannot read docs/" << file;
  std::string line;
  // Skips every line up to and including the marker; the line must equal the marker exactly, so
  // trailing blanks stop the match.
  while (std::getline(page, line) && line != "<!-- table " + name + " -->") {
  }
  // If the marker never matched, getline ran to the end of the page and set eof; the table then
  // comes back empty.
  EXPECT_FALSE(page.eof()) << "no table " << name << " in docs/" << file;
  std::vector<std::vector<std::string>> rows;
  // The table ends at the first empty line or line not starting with '|'; rows 0 and 1, the header
  // and the separator, are skipped.
  for (int row = 0; std::getline(page, line) && !line.empty() && line[0] == '|'; row++) {
    if (row < 2) continue;
    std::vector<std::string> cells;
    size_t at = 1;
    // A cell is the text between two successive bars, starting after the leading one; text after
    // the last bar is dropped, so "| 3 | `x` |" gives "3" and "`x`".
    for (size_t bar; (bar = line.find('|', at)) != std::string::npos; at = bar + 1) {
      std::string cell = line.substr(at, bar - at);
      // An all-blank cell ends up empty: the first erase takes everything, and npos + 1 wraps to 0
      // in the second.
      cell.erase(0, cell.find_first_not_of(' '));
      cell.erase(cell.find_last_not_of(' ') + 1);
      cells.push_back(cell);
    }
    rows.push_back(cells);
  }
  return rows;
}

// The argument points at the trap number to raise, so one body serves every number.
void trap_body(void *arg) { KRT_TRAP_F(*static_cast<int32_t *>(arg)); }

TEST(Guide, TrapTableIsWhatTheTrapsSay) {
  const auto rows = table_rows("generated-code.md", "traps");
  // Rows are matched by position: row n must describe trap n, from 0 up to KRT_TRAP_LAST.
  ASSERT_EQ(rows.size(), size_t(KRT_TRAP_LAST + 1)) << "one row for every trap number";
  for (int32_t n = 0; n <= KRT_TRAP_LAST; n++) {
    int32_t number = -1;
    char message[KRT_MESSAGE_SIZE];
    ASSERT_TRUE(catch_trap(trap_body, &n, &number, message));
    ASSERT_EQ(rows[n].size(), 2u);
    EXPECT_EQ(rows[n][0], std::to_string(n));
    EXPECT_EQ(rows[n][1], message) << "trap " << n;
  }
}

struct Assertion {
  const char *name;
  int code;
  const char *text;
};

TEST(Guide, AssertionTableIsTheListOfAssertions) {
  // Each entry of KRT_ASSERTIONS becomes one Assertion in list order, so row i is checked against
  // the i-th entry, with the name cell in backquotes.
  const Assertion assertions[] = {
#define KRT_ASSERTION_ROW(name, code, text) {#name, code, text},
      KRT_ASSERTIONS(KRT_ASSERTION_ROW)
#undef KRT_ASSERTION_ROW
  };
  const auto rows = table_rows("generated-code.md", "assertions");
  ASSERT_EQ(rows.size(), sizeof assertions / sizeof assertions[0]);
  for (size_t i = 0; i < rows.size(); i++) {
    ASSERT_EQ(rows[i].size(), 3u);
    EXPECT_EQ(rows[i][0], std::to_string(assertions[i].code)) << assertions[i].name;
    EXPECT_EQ(rows[i][1], std::string("`") + assertions[i].name + "`");
    EXPECT_EQ(rows[i][2], assertions[i].text) << assertions[i].name;
  }
}

// The defaults as the table writes them.
uint32_t documented_value(const std::string &text) {
  const std::map<std::string, uint32_t> values = {
      {"TRUE", 1}, {"FALSE", 0}, {"1 GiB", 1u << 30}, {"48 MiB", 48u << 20}};
  const auto v = values.find(text);
  EXPECT_NE(v, values.end()) << "a default the test does not know: " << text;
  // An unknown text fails the expectation above and returns all ones.
  return v == values.end() ? 0xFFFFFFFFu : v->second;
}

TEST(Guide, HeapSettingsTableHasTheDefaults) {
  const std::map<std::string, uint32_t> settings = {
      {"xrMM_GCAUTO", xrMM_GCAUTO},
      {"xrMM_FloatingHeaplimit", xrMM_FloatingHeaplimit},
      {"KRT_maxmem", KRT_maxmem},
      {"KRT_threshold", KRT_threshold},
      {"xrMM_DoDefrag", xrMM_DoDefrag},
      {"xrMM_KRT_AlwaysDefrag", xrMM_KRT_AlwaysDefrag},
      {"xrMM_anchorTracing", xrMM_anchorTracing}};
  size_t named = 0;
  for (const auto &row : table_rows("heap.md", "settings")) {
    ASSERT_EQ(row.size(), 3u);
    // The first cell names one setting or more, each in backquotes.
    for (size_t at = row[0].find('`'); at != std::string::npos; at = row[0].find('`', at + 1)) {
      const size_t end = row[0].find('`', at + 1);
      ASSERT_NE(end, std::string::npos);
      const std::string name = row[0].substr(at + 1, end - at - 1);
      const auto s = settings.find(name);
      ASSERT_NE(s, settings.end()) << "the table names an unknown setting: " << name;
      EXPECT_EQ(documented_value(row[1]), s->second) << name;
      named++;
      at = end;
    }
  }
  // Counts every name the table gives; it must match the number of settings in the map.
  EXPECT_EQ(named, settings.size()) << "every setting has a row";
}

}  // namespace
