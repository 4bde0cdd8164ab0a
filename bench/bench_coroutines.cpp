// Coroutine switches: two coroutines, each with a static 64 KiB workspace,
// hand control back and forth with COROUTINES_TRANSFER; the peer is the same
// ping-pong between two ucontext contexts with swapcontext. One benchmark
// iteration is a round trip, two switches.
//
//   bench_coroutines --count IMPL N   N round trips with IMPL (krt, ucontext)
//                                     and nothing else; scripts/coroutine-instructions.sh
//                                     counts the instructions of two N and
//                                     divides the difference
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <ucontext.h>

#include <cstring>

#include "bench_ratio.h"
#include "krt_iso.h"
#include "krt_rts.h"

namespace {

constexpr uint32_t WORKSPACE = 64 * 1024;
benchmark::State *running = nullptr;  // the state the ping side loops over
uint32_t rounds = 0;                  // in --count mode, what the ping side loops over instead

void count_switches(benchmark::State &state) {
  state.counters["switches/s"] =
      benchmark::Counter(2.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}

// ---- COROUTINES ----
alignas(16) uint8_t ping_space[WORKSPACE];
alignas(16) uint8_t pong_space[WORKSPACE];
COROUTINES_COROUTINE main_co, ping_co, pong_co;

// Runs the benchmark loop: every iteration goes over to pong and back.
void ping_body() {
  for (;;) {
    if (running == nullptr)
      for (uint32_t i = 0; i < rounds; i++) COROUTINES_TRANSFER(&ping_co, pong_co);
    else
      for (auto _ : *running) COROUTINES_TRANSFER(&ping_co, pong_co);
    COROUTINES_TRANSFER(&ping_co, main_co);
  }
}

void pong_body() {
  for (;;) COROUTINES_TRANSFER(&pong_co, ping_co);
}

void krt_start() {
  if (ping_co == nullptr) {
    COROUTINES_NEWCOROUTINE(ping_body, ping_space, sizeof ping_space, &ping_co, 0);
    COROUTINES_NEWCOROUTINE(pong_body, pong_space, sizeof pong_space, &pong_co, 0);
  }
  COROUTINES_TRANSFER(&main_co, ping_co);
}

void krt_transfer(benchmark::State &state) {
  running = &state;
  krt_start();
  count_switches(state);
}

// ---- ucontext ----
alignas(16) uint8_t uping_stack[WORKSPACE];
alignas(16) uint8_t upong_stack[WORKSPACE];
ucontext_t umain, uping, upong;
bool contexts_made = false;

void uping_body() {
  for (;;) {
    if (running == nullptr)
      for (uint32_t i = 0; i < rounds; i++) swapcontext(&uping, &upong);
    else
      for (auto _ : *running) swapcontext(&uping, &upong);
    swapcontext(&uping, &umain);
  }
}

void upong_body() {
  for (;;) swapcontext(&upong, &uping);
}

void make_context(ucontext_t &ctx, uint8_t *stack, void (*body)()) {
  getcontext(&ctx);
  ctx.uc_stack.ss_sp = stack;
  ctx.uc_stack.ss_size = WORKSPACE;
  ctx.uc_link = nullptr;
  makecontext(&ctx, body, 0);
}

void ucontext_start() {
  if (!contexts_made) {
    make_context(uping, uping_stack, uping_body);
    make_context(upong, upong_stack, upong_body);
    contexts_made = true;
  }
  swapcontext(&umain, &uping);
}

void ucontext_swap(benchmark::State &state) {
  running = &state;
  ucontext_start();
  count_switches(state);
}

// N round trips, no timer: what the instruction counter sees beyond the
// start-up and the creation of the two coroutines is the switching alone.
int count_mode(const char *impl, uint32_t n) {
  rounds = n;
  if (std::strcmp(impl, "krt") == 0) krt_start();
  else if (std::strcmp(impl, "ucontext") == 0) ucontext_start();
  else return 2;
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  KRT_Startup(argc, argv);
  if (argc == 4 && std::strcmp(argv[1], "--count") == 0)
    return count_mode(argv[2], uint32_t(atoi(argv[3])));
  if (!bench::initialize(argc, argv)) return 1;

  benchmark::RegisterBenchmark("COROUTINES_TRANSFER round trip", krt_transfer)
      ->Unit(benchmark::kNanosecond);
  benchmark::RegisterBenchmark("swapcontext round trip", ucontext_swap)->Unit(benchmark::kNanosecond);

  RatioReporter reporter("bench_coroutines");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const RatioRow row = {"ping-pong", "COROUTINES_TRANSFER round trip", "swapcontext round trip"};
  reporter.print_ratios("Coroutine round trip (2 switches)", "swapcontext", {row});
  reporter.record({"coroutine", "coroutine round trip vs swapcontext", 60, true}, {row});
  benchmark::Shutdown();
  return 0;
}
