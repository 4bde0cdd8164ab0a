// Allocation rate of the object heap without collections: KRT_NEW of a
// record with one pointer field (so the object is typed and zeroed), against
// the conservative collector's GC_MALLOC and against malloc, for records of
// 16, 40 and 200 bytes; and a local heap's ALLOCATE and DEALLOCATE against
// malloc and free.
//
// Every implementation allocates in batches; between two batches, with the
// timers stopped, everything a batch allocated is given back (a collection
// with no roots, a collection with nothing reachable, free), so memory stays
// bounded and only the allocation path is measured. The collector's
// automatic collections are off throughout: xrMM_GCAUTO = 0 here, GC_disable
// there.
//
//   bench_alloc --count IMPL SIZE N   allocates N records of SIZE bytes (16,
//                                     40 or 200) with IMPL (krt, boehm, malloc) and
//                                     nothing else (krtswept, mallocfreed: after
//                                     a batch and its collection or its
//                                     release, as the benchmark's later
//                                     batches allocate);
//                                     scripts/alloc-instructions.sh
//                                     counts the instructions of two N and
//                                     divides the difference
//   bench_alloc --count IMPL SIZE N   with IMPL localheap or mallocfree: N
//                                     pairs of a release and an allocation of
//                                     SIZE bytes (16 or 200) over a window of
//                                     live pieces, as the local heap benchmark
//                                     does; scripts/alloc-instructions.sh
//                                     counts them the same way
#include <benchmark/benchmark.h>

#include <gc.h>
#include <stdlib.h>

#include <cstring>

#include "bench_boehm.h"
#include "bench_ratio.h"
#include "krt_memory.h"
#include "krt_rts.h"

namespace {

constexpr uint32_t BATCH = 16384;
void *slots[BATCH];  // what the running batch allocated

// ---- The program's record types, as the compiler lays them out: a pointer
// field first, the rest plain data.
template <uint32_t N>
struct Rec {
  void *link;
  uint8_t data[N - sizeof(void *)];
};
static_assert(sizeof(Rec<16>) == 16 && sizeof(Rec<40>) == 40 && sizeof(Rec<200>) == 200);

const uint32_t Rec_offs[] = {0 + 4, 1};
KRT_TD Rec16_td, Rec40_td, Rec200_td;
uint32_t Alloc_offs[] = {1};  // no global pointers: nothing survives a collection
KRT_ModuleDesc Alloc_desc = {nullptr, nullptr, "BenchAlloc", Alloc_offs, nullptr, nullptr, &Rec16_td};

void make_td(KRT_TD &t, const char *name, uint32_t size) {
  std::memset(&t, 0, sizeof t);
  t.size = size;
  t.name = name;
  t.base[0] = &t;
  t.offsets = Rec_offs;
  t.actual = &t;
  t.magic = KRT_TD_MAGIC;
}

KRT_TD *td_for(uint32_t size) {
  switch (size) {
    case 16: return &Rec16_td;
    case 40: return &Rec40_td;
    default: return &Rec200_td;
  }
}

void register_module() {
  make_td(Rec16_td, "Rec16", 16);
  make_td(Rec40_td, "Rec40", 40);
  make_td(Rec200_td, "Rec200", 200);
  Rec16_td.next = &Rec40_td;
  Rec40_td.next = &Rec200_td;
  KRT_MODULE(&Alloc_desc);
  // Collections only when asked for; without the stack scan a collection
  // sees the (empty) module roots alone and reclaims every object.
  xrMM_GCAUTO = 0;
}

// ---- Giving a batch back, timers stopped ----

void reclaim_krt() { KRT_COLLECTOR_PROC(); }

void reclaim_boehm() {
  std::memset(slots, 0, sizeof slots);  // the array is a root of that collector
  GC_enable();
  GC_gcollect();
  GC_disable();
}

void reclaim_malloc(uint32_t n) {
  for (uint32_t i = 0; i < n; i++) free(slots[i]);
}

// ---- The three allocators ----

void krt_new(benchmark::State &state) {
  const uint32_t size = uint32_t(state.range(0));
  KRT_TD *td = td_for(size);
  uint32_t n = 0;
  for (auto _ : state) {
    KRT_NEW(td, &slots[n], size, 0);
    if (++n == BATCH) {
      state.PauseTiming();
      reclaim_krt();
      n = 0;
      state.ResumeTiming();
    }
  }
  reclaim_krt();
  if (KRT_objects != 0) state.SkipWithError("objects survived the collection");
}

void gc_malloc(benchmark::State &state) {
  const size_t size = size_t(state.range(0));
  uint32_t n = 0;
  for (auto _ : state) {
    slots[n] = GC_MALLOC(size);
    if (++n == BATCH) {
      state.PauseTiming();
      reclaim_boehm();
      n = 0;
      state.ResumeTiming();
    }
  }
  reclaim_boehm();
}

void plain_malloc(benchmark::State &state) {
  const size_t size = size_t(state.range(0));
  uint32_t n = 0;
  for (auto _ : state) {
    slots[n] = malloc(size);
    benchmark::DoNotOptimize(slots[n]);
    if (++n == BATCH) {
      state.PauseTiming();
      reclaim_malloc(n);
      n = 0;
      state.ResumeTiming();
    }
  }
  reclaim_malloc(n);
}

// ---- Local heap against malloc: each call frees the oldest of a window of
// live pieces and allocates a new one of the same size.

constexpr uint32_t WINDOW = 256;

void localheap_pair(benchmark::State &state) {
  const uint32_t size = uint32_t(state.range(0));
  LocalHeap_Heap heap;
  LocalHeap_Create(&heap);
  for (uint32_t i = 0; i < WINDOW; i++) LocalHeap_ALLOCATE(heap, &slots[i], size);
  uint32_t n = 0;
  for (auto _ : state) {
    LocalHeap_DEALLOCATE(heap, &slots[n], size);
    LocalHeap_ALLOCATE(heap, &slots[n], size);
    benchmark::DoNotOptimize(slots[n]);
    n = (n + 1) % WINDOW;
  }
  LocalHeap_Destroy(heap);
}

void malloc_pair(benchmark::State &state) {
  const size_t size = size_t(state.range(0));
  for (uint32_t i = 0; i < WINDOW; i++) slots[i] = malloc(size);
  uint32_t n = 0;
  for (auto _ : state) {
    free(slots[n]);
    slots[n] = malloc(size);
    benchmark::DoNotOptimize(slots[n]);
    n = (n + 1) % WINDOW;
  }
  reclaim_malloc(WINDOW);
}

// N allocations, no collection and no timer: what the instruction counter
// sees beyond the start-up is the allocation path alone.
int count_mode(const char *impl, uint32_t size, uint32_t n) {
  if (n > BATCH || (size != 16 && size != 40 && size != 200)) return 2;
  if (std::strcmp(impl, "localheap") == 0) {
    LocalHeap_Heap heap;
    LocalHeap_Create(&heap);
    for (uint32_t i = 0; i < WINDOW; i++) LocalHeap_ALLOCATE(heap, &slots[i], size);
    for (uint32_t i = 0, k = 0; i < n; i++, k = (k + 1) % WINDOW) {
      LocalHeap_DEALLOCATE(heap, &slots[k], size);
      LocalHeap_ALLOCATE(heap, &slots[k], size);
      if (slots[k] == nullptr) return 1;
    }
    return 0;
  }
  if (std::strcmp(impl, "mallocfree") == 0) {
    for (uint32_t i = 0; i < WINDOW; i++) slots[i] = malloc(size);
    for (uint32_t i = 0, k = 0; i < n; i++, k = (k + 1) % WINDOW) {
      free(slots[k]);
      slots[k] = malloc(size);
      benchmark::DoNotOptimize(slots[k]);
      if (slots[k] == nullptr) return 1;
    }
    return 0;
  }
  if (std::strcmp(impl, "krt") == 0 || std::strcmp(impl, "krtswept") == 0) {
    KRT_TD *td = td_for(size);
    if (impl[3] == 's') {  // as the benchmark's later batches: from a swept heap
      for (uint32_t i = 0; i < BATCH; i++) KRT_NEW(td, &slots[i], size, 0);
      reclaim_krt();
    }
    for (uint32_t i = 0; i < n; i++) KRT_NEW(td, &slots[i], size, 0);
  } else if (std::strcmp(impl, "boehm") == 0) {
    for (uint32_t i = 0; i < n; i++) slots[i] = GC_MALLOC(size);
  } else if (std::strcmp(impl, "malloc") == 0 || std::strcmp(impl, "mallocfreed") == 0) {
    if (impl[6] == 'f') {  // as the benchmark's later batches: after a batch freed
      for (uint32_t i = 0; i < BATCH; i++) slots[i] = malloc(size);
      reclaim_malloc(BATCH);
    }
    for (uint32_t i = 0; i < n; i++) {
      slots[i] = malloc(size);
      benchmark::DoNotOptimize(slots[i]);
    }
  } else {
    return 2;
  }
  for (uint32_t i = 0; i < n; i++)
    if (slots[i] == nullptr) return 1;
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  KRT_Startup(argc, argv);
  bench::boehm_start();
  GC_disable();
  register_module();
  if (argc == 5 && std::strcmp(argv[1], "--count") == 0)
    return count_mode(argv[2], uint32_t(atoi(argv[3])), uint32_t(atoi(argv[4])));

  if (!bench::initialize(argc, argv)) return 1;
  std::printf("peer: %s\n", bench::boehm_peer().c_str());

  for (int size : {16, 40, 200}) {
    benchmark::RegisterBenchmark("KRT_NEW", krt_new)->Arg(size)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("GC_MALLOC", gc_malloc)->Arg(size)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("malloc", plain_malloc)->Arg(size)->Unit(benchmark::kNanosecond);
  }

  for (int size : {16, 200}) {
    benchmark::RegisterBenchmark("LocalHeap", localheap_pair)->Arg(size)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("malloc+free", malloc_pair)->Arg(size)->Unit(benchmark::kNanosecond);
  }

  RatioReporter reporter("bench_alloc");
  reporter.results().note("peer", bench::boehm_peer());
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios("Allocation without collection", "GC_MALLOC",
                        {{"16-byte record", "KRT_NEW/16", "GC_MALLOC/16"},
                         {"40-byte record", "KRT_NEW/40", "GC_MALLOC/40"},
                         {"200-byte record", "KRT_NEW/200", "GC_MALLOC/200"}});
  reporter.print_ratios("Allocation without collection", "malloc (not zeroed)",
                        {{"16-byte record", "KRT_NEW/16", "malloc/16"},
                         {"40-byte record", "KRT_NEW/40", "malloc/40"},
                         {"200-byte record", "KRT_NEW/200", "malloc/200"}});
  reporter.print_ratios("Local heap: DEALLOCATE then ALLOCATE", "free then malloc",
                        {{"16 bytes", "LocalHeap/16", "malloc+free/16"},
                         {"200 bytes", "LocalHeap/200", "malloc+free/200"}});
  for (const char *size : {"16", "40", "200"})
    reporter.record({std::string("new-malloc-") + size, std::string("KRT_NEW vs malloc, ") + size + " B", 1.0, false},
                    {{std::string(size) + "-byte record", std::string("KRT_NEW/") + size, std::string("malloc/") + size}});
  reporter.record({"localheap", "local heap DEALLOCATE + ALLOCATE vs free + malloc", 0.40, false},
                  {{"16 bytes", "LocalHeap/16", "malloc+free/16"}, {"200 bytes", "LocalHeap/200", "malloc+free/200"}});
  benchmark::Shutdown();
  return 0;
}
