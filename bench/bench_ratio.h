// A console reporter that also keeps every benchmark's time per iteration,
// so that a benchmark program can print, after the run, how our entry points
// compare with the reference they are measured against, from the very figures
// the run printed.
#pragma once

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

struct RatioRow {
  std::string label;  // what the row compares
  std::string ours;   // benchmark names
  std::string theirs;
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal, as the default console reporter does.
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const double ns = run.GetAdjustedCPUTime() * multiplier(run.time_unit);
      auto [it, inserted] = ns_per_call_.emplace(run.benchmark_name(), ns);
      if (!inserted && ns < it->second) it->second = ns;  // best of repetitions
    }
  }

  // ours/theirs time per call for every row whose two benchmarks both ran.
  void print_ratios(const char *title, const char *theirs_name, const std::vector<RatioRow> &rows) const {
    std::printf("\n%s: CPU time per call; ratio = ours / %s, below 1 means ours is faster\n", title,
                theirs_name);
    std::printf("%-24s %12s %12s %8s %10s\n", "case", "ours ns", "theirs ns", "ratio", "speed-up");
    for (const RatioRow &row : rows) {
      auto ours = ns_per_call_.find(row.ours), theirs = ns_per_call_.find(row.theirs);
      if (ours == ns_per_call_.end() || theirs == ns_per_call_.end()) continue;
      std::printf("%-24s %12.2f %12.2f %8.3f %9.2fx\n", row.label.c_str(), ours->second, theirs->second,
                  ours->second / theirs->second, theirs->second / ours->second);
    }
    std::fflush(stdout);
  }

 private:
  static double multiplier(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kSecond: return 1e9;
      case benchmark::kMillisecond: return 1e6;
      case benchmark::kMicrosecond: return 1e3;
      default: return 1;
    }
  }

  std::map<std::string, double> ns_per_call_;
};
