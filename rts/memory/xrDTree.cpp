// Counting tree: a multiset of keys 0..2047 kept as a complete binary tree of
// counters, so that taking the element with the smallest key at or above a
// given one costs a logarithmic number of steps.
#include "krt_memory.h"

namespace {

enum { FIRST_LEAF = KRT_DTREE_KEYS, LAST_NODE = KRT_DTREE_SIZE - 1 };

// For a right child x: the node whose subtree follows x's subtree in key
// order, -1 on the right edge of the tree. find only ever stands on right
// children (odd nodes), so left children keep -1.
int32_t jumpTable[KRT_DTREE_SIZE];

bool initialised = false;

// A caller's bad key must never reach outside the arrays.
inline bool valid(int32_t k) { return uint32_t(k) < KRT_DTREE_KEYS; }

// Every node on the right edge below a left child L is followed by L's
// right sibling R.
void initJumpTable() {
  for (int32_t i = 1; i <= LAST_NODE; i++) jumpTable[i] = -1;
  for (int32_t b = 1; b <= FIRST_LEAF / 2 - 1; b++) {
    const int32_t left = 2 * b, right = 2 * b + 1;
    for (int32_t x = 2 * left + 1;; x = 2 * x + 1) {
      jumpTable[x] = right;
      if (x >= FIRST_LEAF) break;
    }
  }
}

// Adds delta (1 or all bits set) to leaf k and each of its ancestors.
void update(int32_t k, uint32_t delta) {
  for (uint32_t i = FIRST_LEAF + uint32_t(k); i >= 1; i /= 2) xrDTree_dTree[i] += delta;
}

}  // namespace

extern "C" {

uint32_t xrDTree_dTree[KRT_DTREE_SIZE];

void xrDTree_init(void) {
  initJumpTable();
  for (int32_t i = 1; i <= LAST_NODE; i++) xrDTree_dTree[i] = 0;
}

void xrDTree_ins(int32_t k) {
  if (valid(k)) update(k, 1);
}

void xrDTree_del(int32_t k) {
  if (valid(k)) update(k, uint32_t(-1));
}

void xrDTree_weakIns(int32_t k) {
  if (valid(k)) xrDTree_dTree[FIRST_LEAF + k]++;
}

void xrDTree_weakDel(int32_t k) {
  if (valid(k)) xrDTree_dTree[FIRST_LEAF + k]--;
}

void xrDTree_recalc(void) {
  for (int32_t i = FIRST_LEAF - 1; i >= 1; i--)
    xrDTree_dTree[i] = xrDTree_dTree[2 * i] + xrDTree_dTree[2 * i + 1];
}

// The search starts at an odd leaf (k itself, or k + 1 for an even k) and
// hops over whole subtrees in key order until one is not empty; the element
// taken is the smallest key of that subtree.
int32_t xrDTree_find(int32_t k) {
  if (!valid(k)) return -1;
  int32_t s = FIRST_LEAF + (k | 1);
  while (xrDTree_dTree[s] == 0) {
    s = jumpTable[s];
    if (s == -1) return -1;
  }
  for (int32_t i = s; i >= 1; i /= 2) xrDTree_dTree[i]--;
  while (s < FIRST_LEAF) {
    s = xrDTree_dTree[2 * s] != 0 ? 2 * s : 2 * s + 1;
    xrDTree_dTree[s]--;
  }
  return s - FIRST_LEAF;
}

void xrDTree_BEGIN(void) {
  if (initialised) return;
  initialised = true;
}

}  // extern "C"
