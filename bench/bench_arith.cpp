// KRT_ADD64, KRT_MUL64 and KRT_CMP64 against int64_t addition (with its
// overflow flag, as KRT_ADD64 reports one), multiplication and comparison,
// and KRT_SET_EQU and KRT_OR on 256-element sets against std::bitset<256>.
// Both sides are called through function pointers the compiler cannot see
// through, over the same table of operands, so every call is a real call.
//
//   bench_arith --count FUNCTION N
//       makes N calls of FUNCTION (KRT_ADD64, int64_add, KRT_SET_EQU,
//       bitset_equ) as its benchmark does and nothing else;
//       scripts/strings-instructions.sh counts the instructions of two N and
//       divides the difference
#include <benchmark/benchmark.h>

#include <bitset>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "bench_ratio.h"
#include "krt_rts.h"

namespace {

constexpr int kOperands = 1024;  // a power of two: the index wraps by a mask

// For each index i, both sides of a comparison get the same operands: a and b for the 64-bit
// operations, set_a and set_b as eight 32-bit words holding 256 elements, and bits_a and bits_b
// with the same bits as std::bitset.
struct Operands {
  int64_t a[kOperands], b[kOperands];
  uint32_t set_a[kOperands][8], set_b[kOperands][8];
  std::bitset<256> bits_a[kOperands], bits_b[kOperands];
};

// make_operands creates it and main deletes it; every benchmark and count_mode reads it, so
// make_operands must run before any of them.
Operands *ops;

void make_operands() {
  ops = new Operands;
  // A fixed seed gives every run, and both sides, the same operands.
  std::mt19937_64 rng(2024);
  for (int i = 0; i < kOperands; i++) {
    // The random shift of 0 to 39 spreads the sizes: a shift of 0 keeps all 64 bits, and a shift
    // of 39 leaves about 25 significant bits.
    ops->a[i] = int64_t(rng()) >> (rng() % 40);
    ops->b[i] = int64_t(rng()) >> (rng() % 40);
    for (int w = 0; w < 8; w++) {
      const uint32_t word = uint32_t(rng());
      ops->set_a[i][w] = ops->set_b[i][w] = word;  // equal: every word is compared
      for (int bit = 0; bit < 32; bit++) {
        // Element w*32+bit holds bit `bit` of word w. For example, bit 3 of word 2 is element 67,
        // so the two set representations hold the same elements.
        ops->bits_a[i][w * 32 + bit] = (word >> bit) & 1;
        ops->bits_b[i][w * 32 + bit] = (word >> bit) & 1;
      }
    }
  }
}

// The pointer as read back through a volatile slot: the compiler cannot know
// what it calls, so neither side can be inlined or specialised.
template <class F>
F *opaque(F *f) {
  F *volatile slot = f;
  return slot;
}

// lo and hi split a value into the 32-bit halves that the KRT calls take. For example, -1 gives
// 0xFFFFFFFF for both.
inline uint32_t lo(int64_t v) { return uint32_t(uint64_t(v)); }
inline uint32_t hi(int64_t v) { return uint32_t(uint64_t(v) >> 32); }

// Returns true when the sum overflows, and stores the wrapped sum in *r either way, so this side
// does the overflow test that the header says KRT_ADD64 reports.
__attribute__((noinline)) bool native_add(int64_t *r, int64_t a, int64_t b) {
  return __builtin_add_overflow(a, b, r);
}
// A signed 32-bit value times an unsigned 32-bit value always fits in 64 bits: even -2^31 *
// (2^32-1) is within range, so this side needs no overflow test.
__attribute__((noinline)) void native_mul(int64_t *r, int32_t a, uint32_t b) {
  *r = int64_t(a) * int64_t(b);
}
// Yields -1, 0 or 1.
__attribute__((noinline)) int32_t native_cmp(int64_t a, int64_t b) { return (a > b) - (a < b); }
__attribute__((noinline)) bool native_equ(const std::bitset<256> *a, const std::bitset<256> *b) {
  return *a == *b;
}
__attribute__((noinline)) void native_or(std::bitset<256> *r, const std::bitset<256> *a,
                                         const std::bitset<256> *b) {
  *r = *a | *b;
}

void krt_add(benchmark::State &state) {
  auto fn = opaque(KRT_ADD64);
  KRT_INT64 r;
  unsigned i = 0;
  for (auto _ : state) {
    const int64_t a = ops->a[i], b = ops->b[i];
    // Each 64-bit operand is passed as its low and high halves, where the native side takes it
    // whole.
    benchmark::DoNotOptimize(fn(&r, lo(a), hi(a), lo(b), hi(b)));
    // The mask wraps the index: 1023 + 1 = 1024, and 1024 & 1023 = 0.
    i = (i + 1) & (kOperands - 1);
  }
}

void int64_add(benchmark::State &state) {
  auto fn = opaque(native_add);
  int64_t r;
  unsigned i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(fn(&r, ops->a[i], ops->b[i]));
    i = (i + 1) & (kOperands - 1);
  }
}

void krt_mul(benchmark::State &state) {
  auto fn = opaque(KRT_MUL64);
  KRT_INT64 r;
  unsigned i = 0;
  for (auto _ : state) {
    // Both multiply sides use the low word of a as a signed 32-bit value and the low word of b as
    // unsigned.
    fn(&r, int32_t(lo(ops->a[i])), lo(ops->b[i]));
    i = (i + 1) & (kOperands - 1);
  }
}

void int64_mul(benchmark::State &state) {
  auto fn = opaque(native_mul);
  int64_t r;
  unsigned i = 0;
  for (auto _ : state) {
    fn(&r, int32_t(lo(ops->a[i])), lo(ops->b[i]));
    i = (i + 1) & (kOperands - 1);
  }
}

void krt_cmp(benchmark::State &state) {
  auto fn = opaque(KRT_CMP64);
  unsigned i = 0;
  for (auto _ : state) {
    const int64_t a = ops->a[i], b = ops->b[i];
    benchmark::DoNotOptimize(fn(lo(a), hi(a), lo(b), hi(b)));
    i = (i + 1) & (kOperands - 1);
  }
}

void int64_cmp(benchmark::State &state) {
  auto fn = opaque(native_cmp);
  unsigned i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(fn(ops->a[i], ops->b[i]));
    i = (i + 1) & (kOperands - 1);
  }
}

void krt_set_equ(benchmark::State &state) {
  auto fn = opaque(KRT_SET_EQU);
  unsigned i = 0;
  for (auto _ : state) {
    // The 256 passed here is the element count. The sets are equal, so no early difference cuts
    // the comparison short.
    benchmark::DoNotOptimize(fn(ops->set_a[i], ops->set_b[i], 256));
    i = (i + 1) & (kOperands - 1);
  }
}

void bitset_equ(benchmark::State &state) {
  auto fn = opaque(native_equ);
  unsigned i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(fn(&ops->bits_a[i], &ops->bits_b[i]));
    i = (i + 1) & (kOperands - 1);
  }
}

void krt_or(benchmark::State &state) {
  auto fn = opaque(KRT_OR);
  uint32_t r[8];
  unsigned i = 0;
  for (auto _ : state) {
    // This call is passed 8, the number of words in r, where KRT_SET_EQU is passed 256.
    // ClobberMemory makes the stores to r count as observed.
    benchmark::DoNotOptimize(fn(r, ops->set_a[i], ops->set_b[i], 8));
    benchmark::ClobberMemory();
    i = (i + 1) & (kOperands - 1);
  }
}

void bitset_or(benchmark::State &state) {
  auto fn = opaque(native_or);
  std::bitset<256> r;
  unsigned i = 0;
  for (auto _ : state) {
    fn(&r, &ops->bits_a[i], &ops->bits_b[i]);
    benchmark::ClobberMemory();
    i = (i + 1) & (kOperands - 1);
  }
}

// N calls as the benchmarks make them, and no timer.
int count_mode(const char *function, int n) {
  // The index starts at 0 and wraps exactly as in the benchmarks, so each function's calls see the
  // same operands in the same order.
  unsigned i = 0;
  if (std::strcmp(function, "KRT_ADD64") == 0) {
    auto fn = opaque(KRT_ADD64);
    KRT_INT64 r;
    for (int k = 0; k < n; k++, i = (i + 1) & (kOperands - 1)) {
      const int64_t a = ops->a[i], b = ops->b[i];
      benchmark::DoNotOptimize(fn(&r, lo(a), hi(a), lo(b), hi(b)));
    }
  } else if (std::strcmp(function, "int64_add") == 0) {
    auto fn = opaque(native_add);
    int64_t r;
    for (int k = 0; k < n; k++, i = (i + 1) & (kOperands - 1))
      benchmark::DoNotOptimize(fn(&r, ops->a[i], ops->b[i]));
  } else if (std::strcmp(function, "KRT_SET_EQU") == 0) {
    auto fn = opaque(KRT_SET_EQU);
    for (int k = 0; k < n; k++, i = (i + 1) & (kOperands - 1))
      benchmark::DoNotOptimize(fn(ops->set_a[i], ops->set_b[i], 256));
  } else if (std::strcmp(function, "bitset_equ") == 0) {
    auto fn = opaque(native_equ);
    for (int k = 0; k < n; k++, i = (i + 1) & (kOperands - 1))
      benchmark::DoNotOptimize(fn(&ops->bits_a[i], &ops->bits_b[i]));
  } else {
    // Only the four functions named above can be counted; any other name returns 2, and a negative
    // n makes no calls.
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  KRT_Startup(argc, argv);
  // The count path sets up the run-time and the operands but never initialises the benchmark
  // library, so its instruction counts hold only start-up and the calls.
  if (argc == 4 && std::strcmp(argv[1], "--count") == 0) {
    make_operands();
    const int r = count_mode(argv[2], atoi(argv[3]));
    delete ops;
    return r;
  }
  // If bench::initialize fails, the program exits with status 1 before any operands are made.
  if (!bench::initialize(argc, argv)) return 1;
  make_operands();

  // The second and third strings in each row must match the benchmark names registered below
  // exactly, or the ratio cannot be formed.
  const std::vector<RatioRow> rows = {
      {"ADD64 / add+overflow", "KRT_ADD64", "int64_t add"},
      {"MUL64 / multiply", "KRT_MUL64", "int64_t mul"},
      {"CMP64 / compare", "KRT_CMP64", "int64_t cmp"},
      {"SET_EQU / == (256)", "KRT_SET_EQU/256", "bitset<256> =="},
      {"OR / | (256)", "KRT_OR/256", "bitset<256> |"},
  };
  benchmark::RegisterBenchmark("KRT_ADD64", krt_add);
  benchmark::RegisterBenchmark("int64_t add", int64_add);
  benchmark::RegisterBenchmark("KRT_MUL64", krt_mul);
  benchmark::RegisterBenchmark("int64_t mul", int64_mul);
  benchmark::RegisterBenchmark("KRT_CMP64", krt_cmp);
  benchmark::RegisterBenchmark("int64_t cmp", int64_cmp);
  benchmark::RegisterBenchmark("KRT_SET_EQU/256", krt_set_equ);
  benchmark::RegisterBenchmark("bitset<256> ==", bitset_equ);
  benchmark::RegisterBenchmark("KRT_OR/256", krt_or);
  benchmark::RegisterBenchmark("bitset<256> |", bitset_or);

  RatioReporter reporter("bench_arith");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios("64-bit integers and 256-element sets", "native", rows);
  // Only rows 0 and 3 (add and set equality) are recorded. Rows 1, 2 and 4 are printed only.
  reporter.record({"add64", "KRT_ADD64 vs int64 add with overflow test", 1.5, false}, {rows[0]});
  reporter.record({"set-equ", "SET_EQU (256) vs bitset<256> ==", 1.5, false}, {rows[3]});
  benchmark::Shutdown();
  delete ops;
  return 0;
}
