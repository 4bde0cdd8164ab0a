// One exception round trip of the run-time library (install a handler frame,
// raise a trap in a called procedure, catch it, remove the frame) against a
// C++ throw caught one call up.
//
//   bench_exceptions --count IMPL N   N round trips with IMPL (krt, cxx) and
//                                     nothing else; scripts/exception-instructions.sh
//                                     counts the instructions of two N and
//                                     divides the difference
#include <benchmark/benchmark.h>

#include <setjmp.h>
#include <stdlib.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "bench_ratio.h"
#include "krt_rts.h"

namespace {

__attribute__((noinline)) void raise_range_trap() { KRT_TRAP_F(KRT_TRAP_rangeException); }

// A procedure with an exception handler, as the compiler generates it.
__attribute__((noinline)) bool krt_round_trip() {
  volatile bool caught = false;
  KRT_XHandler h;
  KRT_XInitHandler(&h);
  switch (_setjmp(h.jump_buffer)) {
    case 0:
    case 1:
      raise_range_trap();
      KRT_XOFF();
      break;
    case 2:
      caught = true;
      break;
  }
  KRT_XREMOVE();
  return caught;
}

__attribute__((noinline)) void throw_range_error() { throw std::range_error("expression out of bounds"); }

__attribute__((noinline)) bool cxx_round_trip() {
  try {
    throw_range_error();
  } catch (const std::range_error &) {
    return true;
  }
  return false;
}

void krt_exception(benchmark::State &state) {
  for (auto _ : state)
    if (!krt_round_trip()) state.SkipWithError("trap not caught");
}

void cxx_exception(benchmark::State &state) {
  for (auto _ : state)
    if (!cxx_round_trip()) state.SkipWithError("exception not caught");
}

// N round trips, no timer: what the instruction counter sees beyond the
// start-up (and the first throw's one-time set-up) is the round trip alone.
int count_mode(const char *impl, uint32_t n) {
  bool (*round_trip)();
  if (std::strcmp(impl, "krt") == 0) round_trip = krt_round_trip;
  else if (std::strcmp(impl, "cxx") == 0) round_trip = cxx_round_trip;
  else return 2;
  for (uint32_t i = 0; i < n; i++)
    if (!round_trip()) return 1;
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  KRT_Startup(argc, argv);
  if (argc == 4 && std::strcmp(argv[1], "--count") == 0)
    return count_mode(argv[2], uint32_t(atoi(argv[3])));
  if (!bench::initialize(argc, argv)) return 1;

  benchmark::RegisterBenchmark("KRT_TRAP_F round trip", krt_exception)->Unit(benchmark::kNanosecond);
  benchmark::RegisterBenchmark("C++ throw round trip", cxx_exception)->Unit(benchmark::kNanosecond);

  RatioReporter reporter("bench_exceptions");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const RatioRow row = {"trap and catch", "KRT_TRAP_F round trip", "C++ throw round trip"};
  reporter.print_ratios("Exception round trip", "C++", {row});
  reporter.record({"exception", "exception round trip (trap and catch) vs C++ throw/catch", 45, true}, {row});
  benchmark::Shutdown();
  return 0;
}
