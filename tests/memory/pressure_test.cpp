// The heap under pressure: how far it grows under an allocation budget
// beside objects larger than the budget.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "child.h"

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

// Twenty dropped objects of 2 MiB under a budget of 1 MiB: one collection
// before each (the budget never covers one), none more, and the heap holds
// no more than the object being made and the one a stale stack word keeps.
TEST(Budget, ObjectsLargerThanTheBudgetCollectOncePerAllocation) {
  const Growth g = run_budget({"large", "1", "20", "2"});
  EXPECT_LE(g.collections, 20u + 1) << "more collections than allocations";
  EXPECT_LE(g.peak, 2 * (2 * MIB + 4096) + 1 * MIB + SLACK)
      << "the heap held " << g.peak / MIB << " MiB of 2 MiB objects dropped one by one";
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

}  // namespace
