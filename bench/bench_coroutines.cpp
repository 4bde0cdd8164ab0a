// Coroutine switches: two coroutines, each with a static 64 KiB workspace,
// hand control back and forth with COROUTINES_TRANSFER; the peer is the same
// ping-pong between two ucontext contexts with swapcontext. One benchmark
// iteration is a round trip, two switches.
#include <benchmark/benchmark.h>

#include <ucontext.h>

#include "bench_ratio.h"
#include "krt_iso.h"
#include "krt_rts.h"

namespace {

constexpr uint32_t WORKSPACE = 64 * 1024;
benchmark::State *running = nullptr;  // the state the ping side loops over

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
    for (auto _ : *running) COROUTINES_TRANSFER(&ping_co, pong_co);
    COROUTINES_TRANSFER(&ping_co, main_co);
  }
}

void pong_body() {
  for (;;) COROUTINES_TRANSFER(&pong_co, ping_co);
}

void krt_transfer(benchmark::State &state) {
  if (ping_co == nullptr) {
    COROUTINES_NEWCOROUTINE(ping_body, ping_space, sizeof ping_space, &ping_co, 0);
    COROUTINES_NEWCOROUTINE(pong_body, pong_space, sizeof pong_space, &pong_co, 0);
  }
  running = &state;
  COROUTINES_TRANSFER(&main_co, ping_co);
  count_switches(state);
}

// ---- ucontext ----
alignas(16) uint8_t uping_stack[WORKSPACE];
alignas(16) uint8_t upong_stack[WORKSPACE];
ucontext_t umain, uping, upong;
bool contexts_made = false;

void uping_body() {
  for (;;) {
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

void ucontext_swap(benchmark::State &state) {
  if (!contexts_made) {
    make_context(uping, uping_stack, uping_body);
    make_context(upong, upong_stack, upong_body);
    contexts_made = true;
  }
  running = &state;
  swapcontext(&umain, &uping);
  count_switches(state);
}

}  // namespace

int main(int argc, char **argv) {
  KRT_Startup(argc, argv);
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
