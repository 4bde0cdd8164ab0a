// The counting tree: its edge cases as a table, the order in which find
// visits subtrees checked against the definition for every start key, and a
// seeded random run of all operations against a multiset model.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <set>
#include <vector>

#include "krt_memory.h"

namespace {

typedef std::array<uint32_t, KRT_DTREE_KEYS> Counts;

// -1 when every leaf equals counts and every inner entry the sum of its
// children, else the first entry that does not.
int32_t first_wrong(const Counts &counts) {
  const uint32_t *t = xrDTree_dTree, *c = counts.data();  // plain loops: cheap unoptimised too
  for (int32_t k = 0; k < KRT_DTREE_KEYS; k++)
    if (t[KRT_DTREE_KEYS + k] != c[k]) return KRT_DTREE_KEYS + k;
  for (int32_t i = KRT_DTREE_KEYS - 1; i >= 1; i--)
    if (t[i] != t[2 * i] + t[2 * i + 1]) return i;
  return -1;
}

// The element find(k) must take: the smallest key >= k for an odd k, >= k+1
// for an even k (see FindVisitsKeysAboveStartInOrder).
int32_t model_find(std::multiset<int32_t> &model, int32_t k) {
  auto it = model.lower_bound(k | 1);
  if (it == model.end()) return -1;
  const int32_t key = *it;
  model.erase(it);
  return key;
}

struct Case {
  const char *name;
  std::vector<int32_t> keys;  // inserted first
  int32_t find;
  int32_t expect;
};

const Case kCases[] = {
    {"empty tree", {}, 0, -1},
    {"odd key finds its own leaf", {5}, 5, 5},
    {"even key starts at the next leaf", {5}, 4, 5},
    {"nothing above", {5}, 6, -1},
    {"even key skips its own leaf", {4, 9}, 4, 9},
    {"even key alone is never found from itself", {4}, 4, -1},
    {"odd key below an even one", {4}, 3, 4},
    {"key 0 is never found", {0}, 0, -1},
    {"key 0 and 1", {0, 1}, 0, 1},
    {"top: 2046 from 2047", {2046}, 2047, -1},
    {"top: 2047 from 2046", {2047}, 2046, 2047},
    {"top: 2047 from 2047", {2047}, 2047, 2047},
    {"smallest of several", {2000, 7, 100, 3}, 1, 3},
    {"duplicates", {7, 7, 7}, 6, 7},
    {"across the root", {1024}, 1023, 1024},
    {"across the root from even", {1024}, 1022, 1024},
    {"across every level", {2047}, 1, 2047},
    {"left half only", {3, 1000}, 1001, -1},
    {"bad key 2048", {5}, 2048, -1},
    {"bad key -1", {5}, -1, -1},
    {"bad key INT32_MIN", {5}, INT32_MIN, -1},
};

TEST(DTree, EdgeCases) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    xrDTree_init();
    Counts counts{};
    for (int32_t k : c.keys) {
      xrDTree_ins(k);
      counts[k]++;
    }
    const int32_t got = xrDTree_find(c.find);
    EXPECT_EQ(got, c.expect);
    if (got >= 0) counts[got]--;
    EXPECT_EQ(first_wrong(counts), -1);
  }
}

TEST(DTree, FindEmptiesTheTree) {
  xrDTree_init();
  xrDTree_ins(5);
  EXPECT_EQ(xrDTree_find(5), 5);
  for (int32_t i = 1; i < KRT_DTREE_SIZE; i++) ASSERT_EQ(xrDTree_dTree[i], 0u) << i;
  EXPECT_EQ(xrDTree_find(5), -1);
}

TEST(DTree, InitClearsEverything) {
  xrDTree_init();
  for (int32_t k : {0, 1, 1000, 2047}) xrDTree_ins(k);
  xrDTree_weakIns(17);
  xrDTree_init();
  for (int32_t i = 1; i < KRT_DTREE_SIZE; i++) ASSERT_EQ(xrDTree_dTree[i], 0u) << i;
}

TEST(DTree, WeakInsertsThenRecalcEqualStrongInserts) {
  xrDTree_init();
  for (int n = 0; n < 3; n++) xrDTree_ins(7);
  std::vector<uint32_t> strong(xrDTree_dTree, xrDTree_dTree + KRT_DTREE_SIZE);
  xrDTree_init();
  for (int n = 0; n < 3; n++) xrDTree_weakIns(7);
  EXPECT_EQ(xrDTree_dTree[1], 0u);  // only the leaf moved
  EXPECT_EQ(xrDTree_dTree[KRT_DTREE_KEYS + 7], 3u);
  xrDTree_recalc();
  EXPECT_EQ(std::vector<uint32_t>(xrDTree_dTree, xrDTree_dTree + KRT_DTREE_SIZE), strong);
}

TEST(DTree, DelUndoesIns) {
  xrDTree_init();
  xrDTree_ins(300);
  xrDTree_ins(300);
  xrDTree_del(300);
  Counts counts{};
  counts[300] = 1;
  EXPECT_EQ(first_wrong(counts), -1);
  xrDTree_weakDel(300);
  xrDTree_recalc();
  EXPECT_EQ(first_wrong(Counts{}), -1);
}

// Keys outside 0..2047 are ignored: no entry changes.
TEST(DTree, BadKeysTouchNothing) {
  xrDTree_init();
  xrDTree_ins(9);
  std::vector<uint32_t> before(xrDTree_dTree, xrDTree_dTree + KRT_DTREE_SIZE);
  for (int32_t k : {-1, 2048, 4095, 4096, INT32_MAX, INT32_MIN}) {
    xrDTree_ins(k);
    xrDTree_del(k);
    xrDTree_weakIns(k);
    xrDTree_weakDel(k);
    EXPECT_EQ(xrDTree_find(k), -1) << k;
  }
  EXPECT_EQ(std::vector<uint32_t>(xrDTree_dTree, xrDTree_dTree + KRT_DTREE_SIZE), before);
}

// The rule of find is "the smallest key of the first non-empty subtree met".
// Walking the subtrees as the jumps define them (a right child is followed by
// the right sibling of its nearest left-child ancestor, itself included) must
// cover exactly the keys from the start leaf up, in order, without gaps; then
// that rule is "the smallest present key >= the start key", which the model
// uses. The walk is derived here from the definition, independently of the
// module's table, and checked through find on single-element trees.
TEST(DTree, FindVisitsKeysAboveStartInOrder) {
  for (int32_t k = 0; k < KRT_DTREE_KEYS; k++) {
    int32_t node = KRT_DTREE_KEYS + (k | 1);
    int32_t next_key = k | 1;
    while (true) {
      int32_t first = node, last = node;  // key range of node's subtree
      while (first < KRT_DTREE_KEYS) first *= 2, last = 2 * last + 1;
      ASSERT_EQ(first - KRT_DTREE_KEYS, next_key) << "start " << k;
      next_key = last - KRT_DTREE_KEYS + 1;
      int32_t a = node;
      while (a > 1 && a % 2 == 1) a /= 2;  // nearest left-child ancestor
      if (a == 1) break;                   // node lies on the right edge
      node = a + 1;
    }
    ASSERT_EQ(next_key, KRT_DTREE_KEYS) << "start " << k;
  }
  // The module's walk agrees: a single key j is found from k exactly when
  // j >= (k | 1).
  std::mt19937 rng(7);
  xrDTree_init();
  for (int n = 0; n < 20000; n++) {
    const int32_t k = int32_t(rng() % KRT_DTREE_KEYS), j = int32_t(rng() % KRT_DTREE_KEYS);
    xrDTree_ins(j);
    const int32_t got = xrDTree_find(k);
    ASSERT_EQ(got, j >= (k | 1) ? j : -1) << k << " " << j;
    if (got < 0) xrDTree_del(j);
    ASSERT_EQ(xrDTree_dTree[1], 0u);
  }
}

TEST(DTree, RandomAgainstMultiset) {
  xrDTree_init();
  std::mt19937 rng(20240611);
  std::multiset<int32_t> model;
  Counts counts{};
  // Half the keys from a narrow window, so that duplicates and neighbours
  // are common; the rest from the whole range.
  auto key = [&] {
    return rng() % 2 ? int32_t(1000 + rng() % 64) : int32_t(rng() % KRT_DTREE_KEYS);
  };
  // A present key, or -1 when the model is empty.
  auto present = [&] {
    if (model.empty()) return -1;
    auto it = model.lower_bound(key());
    return it == model.end() ? *model.begin() : *it;
  };
  auto remove_one = [&](int32_t k) {
    model.erase(model.find(k));
    counts[k]--;
  };
  int finds = 0, hits = 0;
  for (int op = 0; op < 120000; op++) {
    // Phases of growing and draining, so that the tree is sometimes crowded
    // and sometimes nearly empty.
    const bool grow = (op / 6000) % 2 == 0;
    const uint32_t ins = grow ? 45 : 5, del = ins + (grow ? 10 : 20), weak = del + 5;
    const uint32_t roll = rng() % 100;
    if (roll < ins) {
      const int32_t k = key();
      xrDTree_ins(k);
      model.insert(k);
      counts[k]++;
    } else if (roll < del) {
      const int32_t k = present();
      if (k < 0) continue;
      xrDTree_del(k);
      remove_one(k);
    } else if (roll < weak) {
      // A batch of leaf changes, then one recalc.
      for (uint32_t n = rng() % 20; n > 0; n--) {
        const int32_t gone = rng() % 3 == 0 ? present() : -1;
        if (gone >= 0) {
          xrDTree_weakDel(gone);
          remove_one(gone);
        } else {
          const int32_t k = key();
          xrDTree_weakIns(k);
          model.insert(k);
          counts[k]++;
        }
      }
      xrDTree_recalc();
    } else {
      const int32_t k = key();
      const int32_t want = model_find(model, k);
      if (want >= 0) counts[want]--, hits++;
      finds++;
      ASSERT_EQ(xrDTree_find(k), want) << "op " << op << " key " << k;
    }
    ASSERT_EQ(first_wrong(counts), -1) << "op " << op;
  }
  // The run must exercise both outcomes of find in earnest.
  EXPECT_GT(hits, finds / 4);
  EXPECT_GT(finds - hits, finds / 10);
}

}  // namespace
