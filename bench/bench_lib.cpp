// FormStr_iscan against strtol on decimal and hexadecimal numbers, and
// O2Strings_Pos against strstr on a pattern found at the end of texts of 64
// and 1024 characters.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "krt_lib.h"
#include "krt_rts.h"

namespace {

// One input of the scan benchmarks: the same value written once for FormStr_iscan and once for
// strtol, with the base strtol gets; label names both benchmarks and their ratio row.
struct Number {
  const char *label;
  const char *ours;    // in the languages' notation
  const char *theirs;  // as strtol reads it
  int base;
};
// The order matters: count_mode takes kNumbers[2] and main records scan_rows[2], both meaning the
// "hex 8" entry.
const Number kNumbers[] = {
    {"decimal 3", "123", "123", 10},
    {"decimal 10", "-2147483647", "-2147483647", 10},
    {"hex 8", "7FFFFFFFH", "7FFFFFFF", 16},
};

// One call each, as the benchmarks and the count mode make it.
void iscan_once(const Number *n, uint32_t length) {
  // Fresh locals with position reset to 0 on every call, so no call starts from what an earlier
  // call left behind.
  int32_t number;
  uint32_t position = 0;
  KRT_BOOLEAN done;
  // Hiding the pointer before the call keeps the compiler from treating the constant input as
  // known and folding the scan away; hiding number afterwards keeps the result from being dropped.
  benchmark::DoNotOptimize(n);
  FormStr_iscan(&number, n->ours, length, &position, &done);
  benchmark::DoNotOptimize(number);
}

void strtol_once(const Number *n) {
  char *end;
  benchmark::DoNotOptimize(n);
  // end is hidden as well, so the store of the end pointer counts as used work.
  long number = strtol(n->theirs, &end, n->base);
  benchmark::DoNotOptimize(number);
  benchmark::DoNotOptimize(end);
}

void krt_iscan(benchmark::State &state, const Number *n) {
  // The array length includes the NUL, so for "123" it is 4; strlen runs once here and stays
  // outside the timed loop.
  const uint32_t length = uint32_t(strlen(n->ours)) + 1;
  for (auto _ : state) iscan_once(n, length);
}

void libc_strtol(benchmark::State &state, const Number *n) {
  for (auto _ : state) strtol_once(n);
}

// A text of length characters whose only occurrence of the pattern is at
// its end, in an array one longer.
std::string text_ending_in(const char *pattern, int length) {
  // Repeats "abcdefghij" until the text is at least length long, cuts it to length minus the
  // pattern's length, then appends the pattern. For 64 and "abcdefgX": 70 characters, cut to 56,
  // plus 8 gives 64. length must be at least the pattern's length.
  std::string s;
  while (int(s.size()) < length) s += "abcdefghij";
  s.resize(size_t(length) - strlen(pattern));
  return s + pattern;
}

// sizeof is 9, the array length with its NUL. The first seven characters match the filler's start,
// so at every tenth position seven characters match before 'h' meets 'X'.
const char kPattern[] = "abcdefgX";

void pos_once(const std::string &s) {
  benchmark::DoNotOptimize(s.data());
  int16_t r = O2Strings_Pos(kPattern, sizeof kPattern, s.c_str(), uint32_t(s.size() + 1), 0);
  benchmark::DoNotOptimize(r);
}

void strstr_once(const std::string &s) {
  benchmark::DoNotOptimize(s.data());
  const char *r = strstr(s.c_str(), kPattern);
  benchmark::DoNotOptimize(r);
}

void krt_pos(benchmark::State &state, int length) {
  const std::string s = text_ending_in(kPattern, length);
  for (auto _ : state) pos_once(s);
  // One untimed call checks the answer: the pattern starts at length - 8 (56 for 64, 1016 for
  // 1024); any other answer makes the reporter print an error line instead of times.
  if (O2Strings_Pos(kPattern, sizeof kPattern, s.c_str(), uint32_t(s.size() + 1), 0) != length - 8)
    state.SkipWithError("wrong position");
}

void libc_strstr(benchmark::State &state, int length) {
  const std::string s = text_ending_in(kPattern, length);
  for (auto _ : state) strstr_once(s);
}

// N calls as the benchmarks make them, and no timer.
int count_mode(const char *function, int n) {
  // Runs the 64-character text and the "hex 8" entry, whichever function is named; an unknown name
  // returns 2.
  const Number *hex = &kNumbers[2];
  const std::string s = text_ending_in(kPattern, 64);
  if (std::strcmp(function, "iscan_hex8") == 0) {
    const uint32_t length = uint32_t(strlen(hex->ours)) + 1;
    for (int k = 0; k < n; k++) iscan_once(hex, length);
  } else if (std::strcmp(function, "strtol_hex8") == 0) {
    for (int k = 0; k < n; k++) strtol_once(hex);
  } else if (std::strcmp(function, "Pos64") == 0) {
    for (int k = 0; k < n; k++) pos_once(s);
  } else if (std::strcmp(function, "strstr64") == 0) {
    for (int k = 0; k < n; k++) strstr_once(s);
  } else {
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  // The startup and both module initializations come before either mode, since both call into
  // FormStr and O2Strings.
  KRT_Startup(argc, argv);
  FormStr_BEGIN();
  O2Strings_BEGIN();
  // The count mode is tested before bench::initialize, which would reject "--count" and its plain
  // arguments as not being flags.
  if (argc == 4 && std::strcmp(argv[1], "--count") == 0) return count_mode(argv[2], atoi(argv[3]));
  if (!bench::initialize(argc, argv)) return 1;

  std::vector<RatioRow> scan_rows, pos_rows;
  // &n points into the static table, so it stays valid after the loop; the names o and t go into
  // the rows because the reporter finds samples by benchmark name.
  for (const Number &n : kNumbers) {
    const std::string o = std::string("FormStr_iscan/") + n.label, t = std::string("strtol/") + n.label;
    benchmark::RegisterBenchmark(o.c_str(), krt_iscan, &n)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark(t.c_str(), libc_strtol, &n)->Unit(benchmark::kNanosecond);
    scan_rows.push_back({n.label, o, t});
  }
  for (int length : {64, 1024}) {
    const std::string o = "O2Strings_Pos/" + std::to_string(length), t = "strstr/" + std::to_string(length);
    benchmark::RegisterBenchmark(o.c_str(), krt_pos, length)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark(t.c_str(), libc_strstr, length)->Unit(benchmark::kNanosecond);
    pos_rows.push_back({"Pos " + std::to_string(length), o, t});
  }

  // The reporter gathers each case's samples as its runs end, so print_ratios and record must come
  // after RunSpecifiedBenchmarks.
  RatioReporter reporter("bench_lib");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios("FormStr_iscan against strtol", "glibc", scan_rows);
  reporter.print_ratios("O2Strings_Pos against strstr", "glibc", pos_rows);
  // Goal 1.0 with faster false is met when ours / peer is at most 1; scan_rows[2] is hex 8 and
  // pos_rows[0] is the 64-character text.
  reporter.record({"iscan-hex", "FormStr iscan hex 8 digits vs strtol", 1.0, false}, {scan_rows[2]});
  reporter.record({"pos-64", "O2Strings Pos 64 vs strstr", 1.0, false}, {pos_rows[0]});
  benchmark::Shutdown();
  return 0;
}
