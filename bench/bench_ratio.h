// How the Google Benchmark programs run and report. Every case runs
// bench::kRepetitions times, the repetitions of all cases interleaved at
// random (so ours and the peer's alternate, and a busy spell of the machine
// falls on both), and each case counts the least CPU time per call of its
// repetitions. The reporter prints one line per case with the least, the
// most and their spread, then the tables of ratios ours / peer from those
// very figures, and hands the summary's rows to bench::Results.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench_results.h"

struct RatioRow {
  std::string label;  // what the row compares
  std::string ours;   // benchmark names
  std::string theirs;
};

namespace bench {

// benchmark::Initialize with this project's defaults in front of the
// command line's flags, which win over them: kRepetitions repetitions,
// interleaved at random. A default set in the environment
// (BENCHMARK_REPETITIONS, BENCHMARK_ENABLE_RANDOM_INTERLEAVING) wins too.
// False when the command line has arguments that are not flags.
inline bool initialize(int argc, char **argv) {
  static std::string repetitions = "--benchmark_repetitions=" + std::to_string(kRepetitions);
  static std::string interleave = "--benchmark_enable_random_interleaving=true";
  static std::vector<char *> args;
  args.push_back(argv[0]);
  if (getenv("BENCHMARK_REPETITIONS") == nullptr) args.push_back(repetitions.data());
  if (getenv("BENCHMARK_ENABLE_RANDOM_INTERLEAVING") == nullptr) args.push_back(interleave.data());
  for (int i = 1; i < argc; i++) args.push_back(argv[i]);
  int n = int(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&n, args.data());
  return !benchmark::ReportUnrecognizedArguments(n, args.data());
}

// A time in nanoseconds, in a unit that keeps it short.
inline std::string human_time(double ns) {
  char text[32];
  if (ns < 1e3) std::snprintf(text, sizeof text, "%.2f ns", ns);
  else if (ns < 1e6) std::snprintf(text, sizeof text, "%.2f us", ns / 1e3);
  else if (ns < 1e9) std::snprintf(text, sizeof text, "%.2f ms", ns / 1e6);
  else std::snprintf(text, sizeof text, "%.3f s", ns / 1e9);
  return text;
}

}  // namespace bench

class RatioReporter : public benchmark::BenchmarkReporter {
 public:
  // `program` names the results file (bench_results.h).
  explicit RatioReporter(const char *program) : results_(program) {
    results_.note("method", "CPU time per call, the least of the repetitions, every case's repetitions interleaved "
                            "at random with the others'");
  }

  // The machine's description goes to standard error, as Google
  // Benchmark's console reporter prints it; then the head of the table of
  // cases.
  bool ReportContext(const Context &context) override {
    width_ = std::max<size_t>(context.name_field_width, 12);
    PrintBasicContext(&GetErrorStream(), context);
    std::printf("CPU time per call of each case: the least and the most of its repetitions, which ran\n"
                "interleaved at random with every other case's; spread = (most - least) / least\n\n");
    std::printf("%-*s %14s %14s %8s %5s %12s\n", int(width_), "case", "least", "most", "spread", "reps",
                "iterations");
    std::fflush(stdout);
    return true;
  }

  // All the repetitions of one case, once the last has run.
  void ReportRuns(const std::vector<Run> &runs) override {
    std::string name;
    bench::Sample sample;
    int64_t iterations = 0;
    for (const Run &run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      name = run.benchmark_name();
      if (run.error_occurred) {
        std::printf("%-*s error: %s\n", int(width_), name.c_str(), run.error_message.c_str());
        std::fflush(stdout);
        return;
      }
      sample.add(run.GetAdjustedCPUTime() * multiplier(run.time_unit));
      iterations = run.iterations;
    }
    if (sample.empty()) return;
    std::printf("%-*s %14s %14s %8s %5d %12lld\n", int(width_), name.c_str(), bench::human_time(sample.least()).c_str(),
                bench::human_time(sample.most()).c_str(), bench::percent(sample.spread()).c_str(), sample.reps(),
                static_cast<long long>(iterations));
    std::fflush(stdout);
    samples_[name] = sample;
  }

  // ours/theirs of the least times, for every row whose two cases both ran.
  void print_ratios(const char *title, const char *theirs_name, const std::vector<RatioRow> &rows) const {
    std::printf("\n%s: ratio = ours / %s of the least CPU times per call, below 1 means ours is faster\n", title,
                theirs_name);
    std::printf("%-30s %12s %7s %12s %7s %8s %9s\n", "case", "ours", "spread", "theirs", "spread", "ratio",
                "speed-up");
    for (const RatioRow &row : rows) {
      const bench::Sample *ours = find(row.ours), *theirs = find(row.theirs);
      if (ours == nullptr || theirs == nullptr) continue;
      std::printf("%-30s %12s %7s %12s %7s %8.3f %8.2fx\n", row.label.c_str(),
                  bench::human_time(ours->least()).c_str(), bench::percent(ours->spread()).c_str(),
                  bench::human_time(theirs->least()).c_str(), bench::percent(theirs->spread()).c_str(),
                  ours->least() / theirs->least(), theirs->least() / ours->least());
    }
    std::fflush(stdout);
  }

  // The summary's row `goal`, from the cases `rows` (of which it shows the
  // worst).
  void record(const bench::Goal &goal, const std::vector<RatioRow> &rows) {
    for (const RatioRow &row : rows) {
      const bench::Sample *ours = find(row.ours), *theirs = find(row.theirs);
      if (ours != nullptr && theirs != nullptr) results_.row(goal, row.label, *ours, *theirs, "ns");
    }
  }

  bench::Results &results() { return results_; }

 private:
  const bench::Sample *find(const std::string &name) const {
    auto it = samples_.find(name);
    return it == samples_.end() ? nullptr : &it->second;
  }

  static double multiplier(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kSecond: return 1e9;
      case benchmark::kMillisecond: return 1e6;
      case benchmark::kMicrosecond: return 1e3;
      default: return 1;
    }
  }

  size_t width_ = 12;
  std::map<std::string, bench::Sample> samples_;
  bench::Results results_;
};
