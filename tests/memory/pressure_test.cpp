// The heap under pressure: how far it grows under an allocation budget
// beside objects larger than the budget, and what a program meets when the
// system has no more address space to give.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "catch_trap.h"
#include "child.h"
#include "heap_check.h"
#include "krt_services.h"
#include "xrMM.h"

namespace {

constexpr uint32_t MIB = 1u << 20;

// What tests/memory/programs/budget.c reports: the collections it saw and
// the most bytes of blocks the heap held.
struct Growth {
  uint32_t collections = 0;
  uint32_t peak = 0;
};

Growth run_budget(const std::vector<std::string> &args) {
  const ChildResult r = run_program("budget", args);
  Growth g;
  char expected[64] = "";
  if (std::sscanf(r.out.c_str(), "collections=%u peak=%u", &g.collections, &g.peak) == 2)
    std::snprintf(expected, sizeof expected, "collections=%u peak=%u\n", g.collections, g.peak);
  EXPECT_EQ(r.out, expected) << "the report of budget " << testing::PrintToString(args);
  EXPECT_EQ(r.status, 0);
  return g;
}

// Bytes of the program's long-lived tree: 2^13 - 1 nodes of 128 bytes.
constexpr uint32_t LONG_LIVED = ((2u << 12) - 1) * 128;
// Room for what the bounds do not count: the tree under construction, one
// dropped tree that a stale stack word keeps for a collection, and blocks
// that the sweep finds partly used.
constexpr uint32_t SLACK = 2 * MIB;

// With a budget of T MiB, an open array larger than the budget beside a
// long-lived tree, and trees worth four budgets built and dropped, the heap
// holds at most the live data plus one budget, and collects about once per
// budget's worth of allocation (each cycle renews between T / 3 and T).
TEST(Budget, TreesBesideAnArrayLargerThanTheBudgetStayWithinLiveDataPlusBudget) {
  struct Case {
    uint32_t budget_mib, array_mib;
  };
  for (const Case c : {Case{4, 8}, Case{8, 10}, Case{16, 20}, Case{32, 40}}) {
    SCOPED_TRACE(testing::Message() << "budget " << c.budget_mib << " MiB, array " << c.array_mib << " MiB");
    const Growth g = run_budget({"trees", std::to_string(c.budget_mib), std::to_string(c.array_mib)});
    const uint32_t live = c.array_mib * MIB + LONG_LIVED;
    EXPECT_LE(g.peak, live + c.budget_mib * MIB + SLACK)
        << "the heap held " << g.peak / MIB << " MiB for " << live / MIB << " MiB of live data";
    EXPECT_GE(g.collections, 4u) << "trees worth four budgets were built";
    EXPECT_LE(g.collections, 3u * 4 + 3) << "more than one collection per third of a budget";
  }
}

// Twenty dropped objects of 2 MiB under a budget of 1 MiB: the budget never
// covers one, so each allocation starts one collection, and none starts
// more. (How much the heap holds meanwhile is not asked: stale words in the
// conservatively scanned stack keep some of these large objects, more or
// fewer with the build and where the system maps them.)
TEST(Budget, ObjectsLargerThanTheBudgetCollectOncePerAllocation) {
  const Growth g = run_budget({"large", "1", "20", "2"});
  EXPECT_GE(g.collections, 20u) << "an allocation the budget did not cover started no collection";
  EXPECT_LE(g.collections, 20u + 1) << "more collections than allocations";
}

// When the threshold is not below the heap limit no cycle renews the budget;
// a spent budget then starts no collection at all (not one per allocation),
// and the heap limit alone does: about one per limit's worth of allocation.
TEST(Budget, BudgetThatNoCycleRenewsStartsNoCollections) {
  const Growth g = run_budget({"unrenewed", "16"});
  EXPECT_GE(g.collections, 3u) << "64 MiB of trees under a limit of 16 MiB";
  EXPECT_LE(g.collections, 8u);
  EXPECT_LE(g.peak, 16 * MIB);
}

// ---- Out of address space ----

// The address space of this process, taken by inaccessible mappings until
// the system refuses more, but for a hole of a few blocks where the system
// would have put the next mapping: the heap then meets a refusal as a 32-bit
// program does whose address space runs out. Its records are static: nothing
// may be allocated while it is full.
class FullAddressSpace {
 public:
  explicit FullAddressSpace(uint32_t hole) {
    if (take(hole) == nullptr) return;
    for (uint32_t size = 1u << 30; size >= 4096; size /= 2)
      while (n_ < MAX && take(size) != nullptr) continue;
    holed_ = munmap(at_[0], hole) == 0;
    size_[0] = 0;  // the heap's now
  }
  ~FullAddressSpace() {
    for (int i = 0; i < n_; i++)
      if (size_[i] != 0) munmap(at_[i], size_[i]);
  }
  bool holed() const { return holed_; }
  bool full() const { return n_ < MAX; }

 private:
  // Inaccessible memory of `size` bytes, recorded; none when the system
  // refuses it.
  void *take(uint32_t size) {
    void *p = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    at_[n_] = static_cast<uint8_t *>(p);
    size_[n_++] = size;
    return p;
  }

  static constexpr int MAX = 8192;
  static uint8_t *at_[MAX];
  static uint32_t size_[MAX];
  int n_ = 0;
  bool holed_ = false;
};
uint8_t *FullAddressSpace::at_[MAX];
uint32_t FullAddressSpace::size_[MAX];

// The scenario's report, a line at a time as it goes, written without
// allocating.
int report_fd = -1;
void say(const char *what, bool ok) {
  char line[512];
  const int n = std::snprintf(line, sizeof line, "%s: %s\n", what, ok ? "yes" : "NO");
  if (write(report_fd, line, size_t(n)) != n) _exit(1);
}

const uint32_t no_pointers[] = {1};
KRT_TD Record_td = {8, "Record", nullptr, nullptr, 0, 0, {&Record_td}, nullptr, no_pointers,
                    nullptr, nullptr, nullptr, &Record_td, KRT_TD_MAGIC};
const uint32_t empty_globals[] = {1};
KRT_ModuleDesc Pressure_desc = {nullptr, nullptr, "Pressure", empty_globals, nullptr, nullptr, &Record_td};

uint32_t record_size;
void new_record(void *p) { KRT_NEW(&Record_td, static_cast<void **>(p), record_size, 1); }

// Touches the stack the scenario needs while the address space is full.
__attribute__((noinline)) void grow_stack() {
  volatile uint8_t room[256 * 1024];
  std::memset(const_cast<uint8_t *>(room), 0, sizeof room);
}

// Storage of 100 bytes until the system refuses a block; then every way to
// storage and records answers its way; freed storage is had again.
void run_out_of_address_space() {
  KRT_MODULE(&Pressure_desc);  // the collector runs from here on
  grow_stack();
  {
    // Two chunks and three blocks.
    constexpr uint32_t HOLE = 2 * MIB + 3 * xrMM_BLOCK_SIZE;
    FullAddressSpace full(HOLE);
    say("the address space is full but for a hole", full.full() && full.holed());
    const uint32_t mapped = krt::xrMM::holdings().mapped;
    void *chain = nullptr;  // the storage, linked through its first word
    uint32_t got = 0;
    for (void *p; got < 10 * MIB / 100; got++) {
      KRT_ALLOCATE(&p, 100);
      if (p == nullptr) break;
      *static_cast<void **>(p) = chain;
      chain = p;
    }
    say("storage answers NIL when the system refuses a block", got > 0 && got < 10 * MIB / 100);
    say("the heap took all of the hole, the last of it a block at a time",
        krt::xrMM::holdings().mapped - mapped == HOLE);
    bool nil = true;
    for (int i = 0; i < 3; i++) {
      void *p;
      KRT_ALLOCATE(&p, 100);
      nil = nil && p == nullptr;
    }
    say("and again, three times", nil);
    // Records of the storage's size: no block of their class has room.
    record_size = 100;
    bool trapped = true;
    for (KRT_BOOLEAN defrag : {KRT_BOOLEAN(0), KRT_BOOLEAN(1)}) {
      xrMM_KRT_AlwaysDefrag = defrag;
      void *record = nullptr;
      int32_t number = -1;
      char message[KRT_MESSAGE_SIZE] = "";
      trapped = trapped && catch_trap(new_record, &record, &number, message) && number == 17 &&
                std::strcmp(message, "out of heap space") == 0 && record == nullptr;
    }
    xrMM_KRT_AlwaysDefrag = 0;
    say("a record traps 17, without and with defragmentation", trapped);
    void *large, *dynamic;
    KRT_ALLOCATE(&large, 4 * MIB);
    const uint32_t lengths[] = {1000, 1000};
    KRT_DYNALLOCATE(&dynamic, 8, lengths, 2);
    say("large storage and a dynamic array answer NIL", large == nullptr && dynamic == nullptr);
    // Every other block goes back; as many are had again.
    uint32_t freed = 0;
    for (void *node = chain; node != nullptr && *static_cast<void **>(node) != nullptr;) {
      void *second = *static_cast<void **>(node);
      *static_cast<void **>(node) = *static_cast<void **>(second);
      KRT_DEALLOCATE(&second);
      freed++;
      node = *static_cast<void **>(node);
    }
    uint32_t again = 0;
    for (void *p; again < freed; again++) {
      KRT_ALLOCATE(&p, 100);
      if (p == nullptr) break;
      *static_cast<void **>(p) = chain;
      chain = p;
    }
    say("storage given back is had again", freed > 0 && again == freed);
    // All goes back; a collection gives the empty blocks to records.
    while (chain != nullptr) {
      void *next = *static_cast<void **>(chain);
      KRT_DEALLOCATE(&chain);
      chain = next;
    }
    KRT_COLLECTOR_PROC();
    record_size = 40;
    void *records[1000];
    uint32_t made = 0;
    for (void *&r : records) {
      int32_t number;
      if (catch_trap(new_record, &r, &number, nullptr)) break;
      made++;
    }
    for (uint32_t i = 0; i < made; i++) KRT_DISPOSE(&records[i]);
    say("the blocks of freed storage take records", made == 1000);
  }
  const std::string problem = check_heap();
  say(("the heap is sound" + (problem.empty() ? "" : " (" + problem + ")")).c_str(), problem.empty());
  void *p;
  KRT_ALLOCATE(&p, 4 * MIB);
  say("with the address space back, large storage is had", p != nullptr);
  KRT_DEALLOCATE(&p);
}

TEST(OutOfMemory, EveryAllocationAnswersAndTheHeapStaysSound) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    report_fd = fds[1];
    run_out_of_address_space();
    _exit(0);
  }
  close(fds[1]);
  std::string out;
  char buf[1024];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the scenario ended " << (WIFSIGNALED(status) ? "by signal " : "with status ")
      << (WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
  EXPECT_EQ(out,
            "the address space is full but for a hole: yes\n"
            "storage answers NIL when the system refuses a block: yes\n"
            "the heap took all of the hole, the last of it a block at a time: yes\n"
            "and again, three times: yes\n"
            "a record traps 17, without and with defragmentation: yes\n"
            "large storage and a dynamic array answer NIL: yes\n"
            "storage given back is had again: yes\n"
            "the blocks of freed storage take records: yes\n"
            "the heap is sound: yes\n"
            "with the address space back, large storage is had: yes\n");
}

}  // namespace
