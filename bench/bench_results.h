// What every benchmark program hands to the summary of `make bench`: the
// rows of the summary table it measures, one per case, in a tab-separated
// file $KRT_BENCH_RESULTS/<program>.tsv (nothing is written when the
// variable is unset). Lines starting with '#' are notes ("# name: value");
// the others have the columns of kColumns:
//   key          the summary row the case belongs to; of several cases of
//                one key, the summary shows the worst
//   label        the summary row's text
//   case         which case of the row this is
//   ours, peer   the least of the repetitions, in unit
//   reps         how many repetitions each side ran
//   ours_spread, peer_spread
//                (most - least) / least over the repetitions
//   ratio        ours / peer for sense "le" (met when ratio <= goal);
//                peer / ours, "times faster", for sense "ge" (met when
//                ratio >= goal)
//   extra        anything the row should say beside its ratio
// The instruction counters (scripts/*-instructions.sh, through the sourced
// scripts/instructions-row.sh) write $KRT_BENCH_RESULTS/instructions-<counter>.tsv
// beside them: '#' notes, then tab-separated rows of
//   key          the summary row the count explains (a key no timing row
//                has is shown on its own); of several cases of one key,
//                the summary shows the highest ours / peer
//   case         which case of the row this is
//   ours, peer   instructions per operation, the calling loop included
// The space-time curve (bench_gc --curve) goes to
// $KRT_BENCH_RESULTS/curve-<program>.tsv: '#' notes, then the columns of
// kCurveColumns, one row per point:
//   workload     which workload the point ran
//   impl         ours or peer
//   setting      the setting as a number: our heap budget in MiB
//                (KRT_threshold), or the peer's free-space divisor
//   label        the setting as the chart names the point
//   cpu_s        CPU time of the child, user + system, in seconds
//   peak_kib     peak resident memory of the child, in KiB
//   reps         how many repetitions ran; cpu_s and peak_kib are each the
//                least of them
//   cpu_spread, rss_spread
//                (most - least) / least over the repetitions
// scripts/bench-summary reads these files, and bench/floors.tsv: the floor
// and why of every row, shown beside a row that misses its goal.
#pragma once

#include <gnu/libc-version.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

// At least this many repetitions of every case, ours and the peer's run
// interleaved; each takes the least.
constexpr int kRepetitions = 5;

// The repetitions of one measurement.
struct Sample {
  std::vector<double> values;

  void add(double v) { values.push_back(v); }
  bool empty() const { return values.empty(); }
  int reps() const { return int(values.size()); }
  double least() const { return *std::min_element(values.begin(), values.end()); }
  double most() const { return *std::max_element(values.begin(), values.end()); }
  double spread() const { return least() > 0 ? (most() - least()) / least() : 0; }
};

// A row of the summary and its goal.
struct Goal {
  std::string key, label;
  double goal;
  bool faster;  // a speed-up: peer / ours at least goal; otherwise ours / peer at most goal
};

inline std::string percent(double fraction) {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f%%", fraction * 100);
  return text;
}

constexpr const char *kColumns =
    "key\tlabel\tcase\tours\tpeer\tunit\treps\tours_spread\tpeer_spread\tratio\tgoal\tsense\textra";

constexpr const char *kCurveColumns =
    "workload\timpl\tsetting\tlabel\tcpu_s\tpeak_kib\treps\tcpu_spread\trss_spread";

// $KRT_BENCH_RESULTS/<prefix><program>.tsv with its head of notes, or null
// when the variable is unset or the file cannot be written.
inline FILE *open_results(const char *prefix, const char *program, const char *columns) {
  const char *dir = getenv("KRT_BENCH_RESULTS");
  if (dir == nullptr || *dir == '\0') return nullptr;
  const std::string path = std::string(dir) + "/" + prefix + program + ".tsv";
  FILE *file = std::fopen(path.c_str(), "w");
  if (file == nullptr) {
    std::fprintf(stderr, "%s: cannot write %s\n", program, path.c_str());
    return nullptr;
  }
  std::fprintf(file, "# program: %s\n# glibc: %s\n# %s\n", program, gnu_get_libc_version(), columns);
  return file;
}

class Results {
 public:
  explicit Results(const char *program) : file_(open_results("", program, kColumns)) {}
  ~Results() {
    if (file_ != nullptr) std::fclose(file_);
  }
  Results(const Results &) = delete;
  Results &operator=(const Results &) = delete;

  void note(const char *name, const std::string &value) {
    if (file_ != nullptr) std::fprintf(file_, "# %s: %s\n", name, value.c_str());
  }

  void row(const Goal &g, const std::string &what, const Sample &ours, const Sample &peer, const char *unit,
           const std::string &extra = "") {
    if (file_ == nullptr || ours.empty() || peer.empty()) return;
    const double ratio = g.faster ? peer.least() / ours.least() : ours.least() / peer.least();
    std::fprintf(file_, "%s\t%s\t%s\t%.6g\t%.6g\t%s\t%d\t%.4f\t%.4f\t%.6g\t%g\t%s\t%s\n", g.key.c_str(),
                 g.label.c_str(), what.c_str(), ours.least(), peer.least(), unit, std::min(ours.reps(), peer.reps()),
                 ours.spread(), peer.spread(), ratio, g.goal, g.faster ? "ge" : "le", extra.c_str());
    std::fflush(file_);
  }

 private:
  FILE *file_ = nullptr;
};

// The points of a space-time curve.
class Curve {
 public:
  explicit Curve(const char *program) : file_(open_results("curve-", program, kCurveColumns)) {}
  ~Curve() {
    if (file_ != nullptr) std::fclose(file_);
  }
  Curve(const Curve &) = delete;
  Curve &operator=(const Curve &) = delete;

  void note(const char *name, const std::string &value) {
    if (file_ != nullptr) std::fprintf(file_, "# %s: %s\n", name, value.c_str());
  }

  void point(const char *workload, bool ours, double setting, const std::string &label, const Sample &cpu_s,
             const Sample &peak_kib) {
    if (file_ == nullptr || cpu_s.empty() || peak_kib.empty()) return;
    std::fprintf(file_, "%s\t%s\t%g\t%s\t%.6g\t%.0f\t%d\t%.4f\t%.4f\n", workload, ours ? "ours" : "peer", setting,
                 label.c_str(), cpu_s.least(), peak_kib.least(), std::min(cpu_s.reps(), peak_kib.reps()),
                 cpu_s.spread(), peak_kib.spread());
    std::fflush(file_);
  }

 private:
  FILE *file_ = nullptr;
};

}  // namespace bench
