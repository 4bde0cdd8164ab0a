// KRT_LENGTH against strnlen and KRT_STRCMP_PROC against strncmp, for texts
// of 8 to 4096 characters that end with a NUL in an array one longer, with
// the arrays 0 to 3 bytes past a 64-byte boundary. The compared texts are
// equal, so the whole text is compared. The word-at-a-time versions, which
// processors without SSE2 run, are measured against the same peers.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench_ratio.h"
#include "xrStrings.h"
#include "krt_rts.h"

namespace {

// Longest text measured; count_mode rejects anything longer.
constexpr int kMaxText = 4096;

// Aligned to 64 bytes so that align 0 starts on a boundary; the 128 spare bytes hold the largest
// offset, 63, plus the NUL (4096 + 63 + 1 = 4160). Every benchmark shares both blocks and rewrites
// its text with place before timing.
alignas(64) char block_a[kMaxText + 128];
alignas(64) char block_b[kMaxText + 128];

// The text of `length` characters and its NUL at `align` bytes into `block`.
char *place(char *block, int length, int align) {
  // Cycles 'a' to 'z'; for length 8 and align 3 the text is "abcdefgh" at block + 3 with its NUL
  // at block + 11. Bytes past the NUL keep whatever an earlier, longer placement wrote.
  char *text = block + align;
  for (int i = 0; i < length; i++) text[i] = char('a' + i % 26);
  text[length] = '\0';
  return text;
}

// For example "KRT_LENGTH/16/align:2"; word rows rebuild the peer's name with this function, so
// the format must stay the same everywhere.
std::string name(const char *function, int length, int align) {
  return std::string(function) + "/" + std::to_string(length) + "/align:" + std::to_string(align);
}

void register_pair(std::vector<RatioRow> &rows, const char *label, const char *ours, const char *theirs,
                   int length, int align, void (*ours_fn)(benchmark::State &, int, int),
                   void (*theirs_fn)(benchmark::State &, int, int)) {
  // Both sides get the same length and align, and the row's label, such as "LENGTH 16 @2", is what
  // of_length later matches.
  const std::string o = name(ours, length, align), t = name(theirs, length, align);
  benchmark::RegisterBenchmark(o.c_str(), ours_fn, length, align)->Unit(benchmark::kNanosecond);
  benchmark::RegisterBenchmark(t.c_str(), theirs_fn, length, align)->Unit(benchmark::kNanosecond);
  rows.push_back({std::string(label) + " " + std::to_string(length) + " @" + std::to_string(align), o, t});
}

// A template over the function lets one body measure both KRT_LENGTH and krt::length_word.
template <uint32_t (*Length)(const char *, uint32_t)>
void our_length(benchmark::State &state, int length, int align) {
  const char *text = place(block_a, length, align);
  // The array length counts the NUL, as the text is placed in an array one longer than the text.
  const uint32_t array = uint32_t(length + 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(text);
    uint32_t r = Length(text, array);
    benchmark::DoNotOptimize(r);
  }
  // One untimed check after the loop; a wrong length turns the case into an error line in the
  // report.
  if (Length(text, array) != uint32_t(length)) state.SkipWithError("wrong length");
}

void glibc_strnlen(benchmark::State &state, int length, int align) {
  const char *text = place(block_a, length, align);
  const size_t array = size_t(length + 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(text);
    size_t r = strnlen(text, array);
    benchmark::DoNotOptimize(r);
  }
}

template <int32_t (*Compare)(const char *, uint32_t, const char *, uint32_t)>
void our_strcmp(benchmark::State &state, int length, int align) {
  // Both blocks receive the same text, so the comparison runs through every character up to the
  // NUL.
  const char *a = place(block_a, length, align), *b = place(block_b, length, align);
  const uint32_t array = uint32_t(length + 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    int32_t r = Compare(a, array, b, array);
    benchmark::DoNotOptimize(r);
  }
  // Equal texts must compare as 0; anything else marks the case with an error.
  if (Compare(a, array, b, array) != 0) state.SkipWithError("texts differ");
}

void glibc_strncmp(benchmark::State &state, int length, int align) {
  const char *a = place(block_a, length, align), *b = place(block_b, length, align);
  const size_t array = size_t(length + 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    int r = strncmp(a, b, array);
    benchmark::DoNotOptimize(r);
  }
}

// N calls as the benchmarks make them, and no timer.
int count_mode(const char *function, int length, int align, int n) {
  // Rejects a length or offset that place would write outside the blocks; it returns 2, the same
  // code as an unknown function name.
  if (length < 0 || length > kMaxText || align < 0 || align > 63) return 2;
  const char *a = place(block_a, length, align), *b = place(block_b, length, align);
  const uint32_t array = uint32_t(length + 1);
  if (std::strcmp(function, "KRT_LENGTH") == 0) {
    for (int i = 0; i < n; i++) {
      benchmark::DoNotOptimize(a);
      uint32_t r = KRT_LENGTH(a, array);
      benchmark::DoNotOptimize(r);
    }
  } else if (std::strcmp(function, "strnlen") == 0) {
    for (int i = 0; i < n; i++) {
      benchmark::DoNotOptimize(a);
      size_t r = strnlen(a, array);
      benchmark::DoNotOptimize(r);
    }
  } else if (std::strcmp(function, "KRT_STRCMP_PROC") == 0) {
    for (int i = 0; i < n; i++) {
      benchmark::DoNotOptimize(a);
      benchmark::DoNotOptimize(b);
      int32_t r = KRT_STRCMP_PROC(a, array, b, array);
      benchmark::DoNotOptimize(r);
    }
  } else if (std::strcmp(function, "strncmp") == 0) {
    for (int i = 0; i < n; i++) {
      benchmark::DoNotOptimize(a);
      benchmark::DoNotOptimize(b);
      int r = strncmp(a, b, array);
      benchmark::DoNotOptimize(r);
    }
  } else {
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  KRT_Startup(argc, argv);
  // Expects "--count function length align n"; atoi turns a non-number into 0.
  if (argc == 6 && std::strcmp(argv[1], "--count") == 0)
    return count_mode(argv[2], atoi(argv[3]), atoi(argv[4]), atoi(argv[5]));
  if (!bench::initialize(argc, argv)) return 1;

  std::vector<RatioRow> length_rows, compare_rows, word_rows;
  for (int length : {8, 16, 64, 4096})
    for (int align = 0; align < 4; align++) {
      register_pair(length_rows, "LENGTH", "KRT_LENGTH", "strnlen", length, align, our_length<KRT_LENGTH>, glibc_strnlen);
      register_pair(compare_rows, "STRCMP", "KRT_STRCMP_PROC", "strncmp", length, align, our_strcmp<KRT_STRCMP_PROC>,
                    glibc_strncmp);
      // The word-at-a-time versions are registered without peers of their own.
      const std::string lw = name("word_length", length, align), cw = name("word_strcmp", length, align);
      benchmark::RegisterBenchmark(lw.c_str(), our_length<krt::length_word>, length, align)->Unit(benchmark::kNanosecond);
      benchmark::RegisterBenchmark(cw.c_str(), our_strcmp<krt::strcmp_word>, length, align)->Unit(benchmark::kNanosecond);
      const std::string where = std::to_string(length) + " @" + std::to_string(align);
      // These rows reuse the names of the strnlen and strncmp cases that register_pair made for
      // the same length and offset, so each word version is compared against those same runs.
      word_rows.push_back({"word LENGTH " + where, lw, name("strnlen", length, align)});
      word_rows.push_back({"word STRCMP " + where, cw, name("strncmp", length, align)});
    }

  RatioReporter reporter("bench_strings");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios("KRT_LENGTH against strnlen", "glibc", length_rows);
  reporter.print_ratios("KRT_STRCMP_PROC against strncmp", "glibc", compare_rows);
  reporter.print_ratios("Word-at-a-time versions against strnlen and strncmp", "glibc", word_rows);
  // The summary's rows: every alignment of a length, of which it shows the
  // worst.
  const auto of_length = [](const std::vector<RatioRow> &rows, int length) {
    std::vector<RatioRow> cases;
    // For 16 the prefix is " 16 @", which matches "LENGTH 16 @0" to "@3" but not "LENGTH 4096 @0";
    // the space and the "@" make the match cover the whole length.
    std::string prefix = " ";
    prefix += std::to_string(length);
    prefix += " @";
    for (const RatioRow &row : rows)
      if (row.label.find(prefix) != std::string::npos) cases.push_back(row);
    return cases;
  };
  // With faster false the ratio is ours / peer, and the goal is met when it is at most the goal.
  // Length 4096 below allows 1.2, meaning up to 20% slower than strnlen.
  reporter.record({"length-8", "KRT_LENGTH vs strnlen, 8 chars (every alignment)", 1.0, false}, of_length(length_rows, 8));
  reporter.record({"length-16", "KRT_LENGTH vs strnlen, 16 chars (every alignment)", 1.0, false},
                  of_length(length_rows, 16));
  reporter.record({"strcmp-8", "KRT_STRCMP_PROC vs strncmp, 8 chars (every alignment)", 1.0, false},
                  of_length(compare_rows, 8));
  reporter.record({"strcmp-16", "KRT_STRCMP_PROC vs strncmp, 16 chars (every alignment)", 1.0, false},
                  of_length(compare_rows, 16));
  reporter.record({"length-4096", "KRT_LENGTH vs strnlen, 4096 chars (every alignment)", 1.2, false},
                  of_length(length_rows, 4096));
  // Names which implementation KRT_LENGTH and KRT_STRCMP_PROC used in this run; the word rows were
  // measured either way.
  std::printf("\nKRT_LENGTH and KRT_STRCMP_PROC ran the %s versions.\n", krt::strings_sse2() ? "SSE2" : "word-at-a-time");
  benchmark::Shutdown();
  return 0;
}
