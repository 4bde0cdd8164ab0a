// Local heaps: the edge cases of carving, free lists, splitting and large
// pieces; the heap limit with and without automatic collection; a randomised
// run against a model; and a local heap beside the object heap while the
// collector runs.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "krt_heap.h"
#include "krt_iso.h"
#include "krt_memory.h"
#include "krt_services.h"
#include "heap_check.h"
#include "heap_settings.h"
#include "script.h"
#include "type_desc.h"

namespace {

// Words of space in each block, after the two header words: the link to the next block and a word
// holding SPACE itself.
constexpr uint32_t SPACE = LocalHeap_SPACE;
constexpr uint32_t BLOCK = LocalHeap_BLOCK_BYTES;

// The space starts after the two header words, so `rest` words from here is the top of what has
// not been carved yet.
uint32_t *space_of(uint32_t *block) { return block + 2; }

// Follows the link in word 0 of each block until it is null, counting the newest block first.
uint32_t chain_length(LocalHeap_Heap h) {
  uint32_t n = 0;
  for (uint32_t *b = h->block; b != nullptr; b = reinterpret_cast<uint32_t *>(b[0])) n++;
  return n;
}

// Hides the out-parameter of the macro; the tests read a null result as a failed allocation.
void *alloc(LocalHeap_Heap h, uint32_t size) {
  void *p;
  LocalHeap_ALLOCATE(h, &p, size);
  return p;
}

// The heap limit is fixed: a test that sets it gets that limit.
class LocalHeapTest : public HeapSettingsTest {
 protected:
  // Runs before each test so every heap starts from a fresh LocalHeap module. Clearing the
  // floating limit keeps `KRT_maxmem` at whatever a test sets.
  void SetUp() override {
    LocalHeap_BEGIN();
    xrMM_FloatingHeaplimit = 0;
  }
};

TEST_F(LocalHeapTest, CreateTakesOneBlockAndDestroyGivesEverythingBack) {
  // Baselines, so that only what this heap adds is compared.
  const uint32_t busy = KRT_busymem, lheap = KRT_busylheap, used = KRT_usedlheap;
  LocalHeap_Heap h = nullptr;
  LocalHeap_Create(&h);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(KRT_busymem - busy, BLOCK);
  EXPECT_EQ(KRT_busylheap - lheap, BLOCK);
  EXPECT_EQ(h->used, 0u);
  EXPECT_EQ(h->rest, SPACE);
  EXPECT_EQ(h->block[0], 0u);
  EXPECT_EQ(h->block[1], SPACE);
  EXPECT_EQ(h->large, nullptr);
  for (void *list : h->free_lists) EXPECT_EQ(list, nullptr);
  // One small piece, one piece that needs a second block, and one large piece; Destroy must return
  // all three kinds to the baselines.
  alloc(h, 100);
  alloc(h, SPACE * 4);  // a second block
  alloc(h, 100000);     // a large piece
  LocalHeap_Destroy(h);
  EXPECT_EQ(KRT_busymem, busy);
  EXPECT_EQ(KRT_busylheap, lheap);
  EXPECT_EQ(KRT_usedlheap, used);
}

TEST_F(LocalHeapTest, SmallPiecesAreWholeWordsFromTheTopOfTheBlock) {
  LocalHeap_Heap h;
  LocalHeap_Create(&h);
  const uint32_t used = KRT_usedlheap;
  for (uint32_t size = 1; size <= 4; size++) {
    void *p = alloc(h, size);
    // Pieces are carved downward: after carving, `rest` has dropped and the piece sits exactly at
    // the new top. For example, size 3 is still one word and lands at SPACE - 3.
    EXPECT_EQ(p, space_of(h->block) + h->rest) << size;
    EXPECT_EQ(h->rest, SPACE - size);
    EXPECT_EQ(h->used, size);
    EXPECT_EQ(KRT_usedlheap - used, 4 * size);
  }
  // The last piece, freed, comes back for 3 bytes.
  void *last = space_of(h->block) + h->rest;
  void *q = last;
  // A one-word piece goes on the free list indexed by its word count, and the caller's pointer is
  // cleared.
  LocalHeap_DEALLOCATE(h, &q, 4);
  EXPECT_EQ(q, nullptr);
  EXPECT_EQ(h->free_lists[1], last);
  EXPECT_EQ(KRT_usedlheap - used, 12u);
  // Three bytes round up to one word, so the piece comes off `free_lists[1]` and the block's
  // `rest` stays at SPACE - 4.
  EXPECT_EQ(alloc(h, 3), last);
  EXPECT_EQ(h->free_lists[1], nullptr);
  EXPECT_EQ(h->rest, SPACE - 4);
  LocalHeap_Destroy(h);
}

TEST_F(LocalHeapTest, ZeroBytesTakeAWordOfTheirOwn) {
  LocalHeap_Heap h;
  LocalHeap_Create(&h);
  uint32_t *a = static_cast<uint32_t *>(alloc(h, 8));
  a[0] = 0x11111111;
  a[1] = 0x22222222;
  void *z = alloc(h, 0);
  ASSERT_NE(z, nullptr);
  // Zero bytes are rounded up to one word. Without that, `z` would equal `a`, and the link written
  // on freeing would overwrite `a[0]`.
  EXPECT_EQ(static_cast<uint32_t *>(z) + 1, a) << "below the piece before, not on it";
  EXPECT_EQ(h->used, 3u);
  LocalHeap_DEALLOCATE(h, &z, 0);
  EXPECT_EQ(h->used, 2u);
  EXPECT_EQ(a[0], 0x11111111u) << "the free-list link goes into the zero-byte piece itself";
  EXPECT_EQ(a[1], 0x22222222u);
  EXPECT_EQ(alloc(h, 1), a - 1);
  LocalHeap_Destroy(h);
}

// Around the largest size the free lists keep (127 words, 508 bytes): a
// freed piece comes back for the next request of its size, a larger one is
// not used again, and the counters follow the words either way.
TEST_F(LocalHeapTest, FreedPiecesOfUpTo127WordsComeBackForTheirSize) {
  for (uint32_t size : {0u, 1u, 4u, 5u, 504u, 505u, 507u, 508u, 509u, 512u, 513u}) {
    LocalHeap_Heap h;
    LocalHeap_Create(&h);
    // The word count the heap uses: 0 gives 1, 505 and 508 give 127, 509 and 512 give 128, and 513
    // gives 129.
    const uint32_t n = size == 0 ? 1 : (size + 3) / 4;
    const uint32_t used = KRT_usedlheap;
    void *p = alloc(h, size);
    ASSERT_NE(p, nullptr) << size;
    void *q = p;
    LocalHeap_DEALLOCATE(h, &q, size);
    EXPECT_EQ(q, nullptr) << size;
    EXPECT_EQ(h->used, 0u) << size;
    EXPECT_EQ(KRT_usedlheap, used) << size;
    const uint32_t rest = h->rest;
    void *again = alloc(h, size);
    EXPECT_EQ(h->used, n) << size;
    EXPECT_EQ(KRT_usedlheap - used, 4 * n) << size;
    if (n <= 127) {
      EXPECT_EQ(again, p) << size;
      EXPECT_EQ(h->rest, rest) << size;
    } else {
      // At 128 words or more, the freed piece is kept on no list, so the same request is carved
      // again from the top and `rest` drops by `n`.
      EXPECT_EQ(again, space_of(h->block) + h->rest) << size;
      EXPECT_EQ(h->rest, rest - n) << size;
    }
    // Either way, no list is left holding anything: the reused piece has been taken off again, and
    // a larger one was never put on.
    for (void *list : h->free_lists) EXPECT_EQ(list, nullptr) << size;
    LocalHeap_Destroy(h);
  }
}

TEST_F(LocalHeapTest, FullBlockPiecesTakeANewBlockAndLargerOnesGoToStorageUncounted) {
  LocalHeap_Heap h;
  LocalHeap_Create(&h);
  const uint32_t busy = KRT_busylheap, used = KRT_usedlheap;
  alloc(h, 40);
  uint32_t *first = h->block;
  // SPACE words cannot fit in what is left after the 10 words carved above, so a new block is
  // linked in ahead of the first and taken whole.
  void *whole = alloc(h, SPACE * 4);
  ASSERT_NE(whole, nullptr);
  EXPECT_NE(h->block, first);
  EXPECT_EQ(reinterpret_cast<uint32_t *>(h->block[0]), first);
  EXPECT_EQ(whole, space_of(h->block));
  EXPECT_EQ(h->rest, 0u);
  EXPECT_EQ(KRT_busylheap - busy, BLOCK);
  EXPECT_EQ(KRT_usedlheap - used, 40 + SPACE * 4);
  std::memset(whole, 0x5A, SPACE * 4);

  // 4094 words: Storage, neither counted nor subtracted.
  const uint32_t before = KRT_usedlheap, words = h->used;
  // One word over a block goes to the `large` chain instead. It has the same two-word header, with
  // word 1 holding the word count.
  void *large = alloc(h, (SPACE + 1) * 4);
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(h->large + 2, large);
  EXPECT_EQ(h->large[1], SPACE + 1);
  std::memset(large, 0xA5, (SPACE + 1) * 4);
  EXPECT_EQ(KRT_usedlheap, before);
  EXPECT_EQ(h->used, words);
  LocalHeap_DEALLOCATE(h, &large, (SPACE + 1) * 4);
  EXPECT_EQ(large, nullptr);
  EXPECT_EQ(KRT_usedlheap, before) << "nothing was added, nothing is taken away";
  EXPECT_EQ(h->used, words);

  // A size near 4 GiB cannot be had and must not wrap into a small one.
  EXPECT_EQ(alloc(h, 0xFFFFFFFFu), nullptr);
  // Just below that, rounding alone no longer wraps, yet the size is still far beyond what can be
  // had.
  EXPECT_EQ(alloc(h, 0xFFFFFFF9u), nullptr);
  LocalHeap_Destroy(h);
}

TEST_F(LocalHeapTest, SplittingServesFromLargerFreePiecesUntilANewBlockIsTaken) {
  LocalHeap_Heap h;
  LocalHeap_Create(&h);
  // Free pieces of 100 and 10 words, then fill the block so that 5 words
  // do not fit; the block after is taken first since nothing was split.
  void *const p100 = alloc(h, 400), *const p10 = alloc(h, 40);
  void *q = p100;
  LocalHeap_DEALLOCATE(h, &q, 400);
  q = p10;
  LocalHeap_DEALLOCATE(h, &q, 40);
  // Leaves exactly 2 words in the block, so a 5-word request fits neither the block nor
  // `free_lists[5]`.
  alloc(h, h->rest * 4 - 8);
  ASSERT_EQ(h->rest, 2u);
  const uint32_t blocks = chain_length(h);
  uint32_t *p = static_cast<uint32_t *>(alloc(h, 20));
  EXPECT_EQ(chain_length(h), blocks + 1) << "without an earlier split, a new block first";
  EXPECT_FALSE(h->split);

  // Split when the limit stops a new block: the smallest larger piece.
  alloc(h, h->rest * 4);
  // No new block fits under the limit, and with automatic collection off there is no collection
  // either.
  KRT_maxmem = KRT_busymem;
  xrMM_GCAUTO = 0;
  p = static_cast<uint32_t *>(alloc(h, 20));
  ASSERT_NE(p, nullptr);
  // The 10-word piece is the smallest larger one. Its lower 5 words are handed out and its upper 5
  // words go onto `free_lists[5]`.
  EXPECT_EQ(p, p10);
  EXPECT_TRUE(h->split);
  EXPECT_EQ(h->free_lists[5], static_cast<uint32_t *>(p10) + 5);
  // With split set, a free piece is looked for before a block.
  KRT_maxmem = saved_settings.maxmem;
  const uint32_t busy = KRT_busylheap;
  // 30 words are more than the 5 on `free_lists[5]`, so the 100-word piece is split instead. Its
  // upper 70 words land on `free_lists[70]`, and no block is taken.
  p = static_cast<uint32_t *>(alloc(h, 30 * 4));
  EXPECT_EQ(p, p100);
  EXPECT_EQ(KRT_busylheap, busy);
  EXPECT_EQ(h->free_lists[70], static_cast<uint32_t *>(p100) + 30);
  LocalHeap_Destroy(h);
}

int collections;
std::vector<KRT_BOOLEAN> defrag_flags;
// Stands in for the collector, recording how often it is called and whether defragmentation was
// asked for each time.
void counting_collector() {
  collections++;
  defrag_flags.push_back(xrMM_DoDefrag);
}

TEST_F(LocalHeapTest, AtTheLimitThreeAttemptsCollectOnlyWithAutomaticCollection) {
  LocalHeap_Heap h;
  LocalHeap_Create(&h);
  alloc(h, 4);
  xrMM_COLLECTOR = counting_collector;
  // The limit falls one byte short of a new block, so a whole-block request cannot be met whatever
  // is collected.
  KRT_maxmem = KRT_busymem + BLOCK - 1;
  for (KRT_BOOLEAN automatic : {KRT_BOOLEAN(0), KRT_BOOLEAN(1)}) {
    SCOPED_TRACE(int(automatic));
    xrMM_GCAUTO = automatic;
    collections = 0;
    defrag_flags.clear();
    const uint32_t busy = KRT_busymem, used = KRT_usedlheap;
    EXPECT_EQ(alloc(h, SPACE * 4), nullptr);
    EXPECT_EQ(collections, automatic ? 2 : 0);
    if (automatic) {
      EXPECT_EQ(defrag_flags, (std::vector<KRT_BOOLEAN>{0, 1})) << "the second with defragmentation";
    }
    // After a failure the flag is 1 even when no collection ran, so it is cleared before the next
    // round.
    EXPECT_EQ(xrMM_DoDefrag, 1);
    xrMM_DoDefrag = 0;
    void *small = alloc(h, 40);
    // Only the new block failed; 40 bytes still fit in what remains of the current block.
    EXPECT_EQ(small, space_of(h->block) + h->rest) << "the current block still serves";
    EXPECT_EQ(KRT_busymem, busy);
    EXPECT_EQ(KRT_usedlheap, used + 40);
  }
  // Starts from a non-null value so the test can see that Create writes null when no block can be
  // had.
  LocalHeap_Heap none = reinterpret_cast<LocalHeap_Heap>(1);
  const uint32_t busy = KRT_busymem, lheap = KRT_busylheap;
  KRT_maxmem = KRT_busymem;
  xrMM_GCAUTO = 0;
  LocalHeap_Create(&none);
  EXPECT_EQ(none, nullptr) << "no block: no heap, nothing counted";
  EXPECT_EQ(KRT_busymem, busy);
  EXPECT_EQ(KRT_busylheap, lheap);
  LocalHeap_Destroy(h);
}

// ---- Randomised run against a model ----

struct Piece {
  // `size` is the requested bytes, `words` the rounded count the heap uses, and `seed` picks the
  // fill pattern.
  uint32_t size, words, seed;
};

// The `i >> 8` term makes bytes 256 apart differ, since `i * 7` alone repeats every 256 bytes.
uint8_t pattern(uint32_t seed, uint32_t i) { return uint8_t(seed * 31 + i * 7 + (i >> 8)); }

class Model {
 public:
  Model(LocalHeap_Heap h, uint32_t seed) : h(h), rng(seed) {
    // Removes what the heap already accounts for, so `check_counters` compares only the pieces the
    // model knows about.
    base_used = KRT_usedlheap - 4 * h->used;
    base_busy = KRT_busylheap - BLOCK * chain_length(h);
  }
  // Uniform in 0 to n - 1; `n` must be at least 1.
  uint32_t rnd(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng); }

  void allocate() {
    const uint32_t kind = rnd(100);
    // Mix of sizes: 70% up to 128 bytes, 25% up to 599 bytes, 3% up to a whole block, and 2% from
    // a whole block to nearly 9000 bytes more.
    const uint32_t size = kind < 70 ? rnd(129) : kind < 95 ? rnd(600) : kind < 98 ? rnd(SPACE * 4 + 1) : SPACE * 4 + rnd(9000);
    const uint32_t words = size == 0 ? 1 : (size + 3) / 4;
    // A failure is allowed only for a request of at most a block that fits neither `rest` nor any
    // list at its size or above, while less than a block remains under the limit. A large piece
    // must never fail.
    const bool may_fail = words <= SPACE && words > h->rest && !free_piece_from(words) &&
                          KRT_maxmem - KRT_busymem < BLOCK;
    void *p = alloc(h, size);
    if (p == nullptr) {
      ASSERT_TRUE(may_fail) << size;
      failed++;
      return;
    }
    ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 4, 0u);
    uint8_t *b = static_cast<uint8_t *>(p);
    // No overlap with its neighbours in address order.
    auto next = live.lower_bound(b);
    if (next != live.end()) {
      ASSERT_LE(b + 4 * words, next->first) << "overlaps the piece above";
    }
    if (next != live.begin()) {
      auto prev = std::prev(next);
      ASSERT_LE(prev->first + 4 * prev->second.words, b) << "overlaps the piece below";
    }
    ASSERT_TRUE(inside_heap(b, words));
    const Piece piece{size, words, uint32_t(rng())};
    for (uint32_t i = 0; i < size; i++) b[i] = pattern(piece.seed, i);
    live[b] = piece;
    // Pieces over SPACE words live on the large chain and are not counted, matching the heap.
    if (words <= SPACE) counted += words;
  }

  void deallocate() {
    if (live.empty()) return;
    auto it = live.begin();
    std::advance(it, rnd(uint32_t(live.size())));
    // The bytes are checked before freeing, because freeing reuses the piece for a list link.
    check(it->first, it->second);
    void *p = it->first;
    LocalHeap_DEALLOCATE(h, &p, it->second.size);
    ASSERT_EQ(p, nullptr);
    if (it->second.words <= SPACE) counted -= it->second.words;
    live.erase(it);
  }

  void deallocate_all() {
    LocalHeap_DEALLOCATE_ALL(h);
    live.clear();
    counted = 0;
    ASSERT_EQ(chain_length(h), 1u);
    ASSERT_EQ(h->rest, SPACE);
    ASSERT_EQ(h->large, nullptr);
    ASSERT_FALSE(h->split);
  }

  void check(uint8_t *b, const Piece &piece) {
    for (uint32_t i = 0; i < piece.size; i++)
      ASSERT_EQ(b[i], pattern(piece.seed, i)) << "byte " << i << " of a piece of " << piece.size;
  }
  void check_all() {
    for (auto &[b, piece] : live) {
      check(b, piece);
      // The ASSERTs in `check` return only from `check`, so the loop stops itself after the first
      // bad piece.
      if (testing::Test::HasFatalFailure()) return;
    }
  }
  void check_counters() {
    ASSERT_EQ(h->used, counted);
    ASSERT_EQ(KRT_usedlheap, base_used + 4 * counted);
    // Only blocks add to `KRT_busylheap`; large pieces do not.
    ASSERT_EQ(KRT_busylheap, base_busy + BLOCK * chain_length(h));
  }

  bool free_piece_from(uint32_t words) {
    // A request can be split from any list at its own size or above. At LocalHeap_LISTS words or
    // more, this finds nothing.
    for (uint32_t i = words; i < LocalHeap_LISTS; i++)
      if (h->free_lists[i] != nullptr) return true;
    return false;
  }

  // Within the space of one of the heap's blocks, or a large piece.
  bool inside_heap(uint8_t *b, uint32_t words) {
    for (uint32_t *blk = h->block; blk != nullptr; blk = reinterpret_cast<uint32_t *>(blk[0])) {
      uint8_t *lo = reinterpret_cast<uint8_t *>(space_of(blk));
      // A piece carved from a block must lie wholly inside that block's space.
      if (b >= lo && b + 4 * words <= lo + 4 * SPACE) return true;
    }
    for (uint32_t *l = h->large; l != nullptr; l = reinterpret_cast<uint32_t *>(l[0]))
      if (b == reinterpret_cast<uint8_t *>(l + 2) && l[1] == words) return true;
    return false;
  }

  LocalHeap_Heap h;
  std::mt19937 rng;
  std::map<uint8_t *, Piece> live;
  uint32_t counted = 0, failed = 0, base_used, base_busy;
};

TEST_F(LocalHeapTest, RandomisedRunAgainstAModel) {
  LocalHeap_Heap h;
  LocalHeap_Create(&h);
  // A fixed seed makes a failing step repeatable.
  Model m(h, 20261217);
  // At most five blocks, so that the heap also splits free pieces and fails.
  xrMM_GCAUTO = 0;
  // Four blocks above the current one, five in all, so the limit is reached often.
  KRT_maxmem = KRT_busymem + 4 * BLOCK;
  uint32_t splits = 0, emptied = 0;
  for (int step = 0; step < 30000; step++) {
    // 3 in 1000 steps empty the heap. Of the rest, values below 520 allocate and the others free,
    // but allocation is forced while fewer than 8 pieces are live.
    const uint32_t op = m.rnd(1000);
    const bool was_split = h->split;
    if (op < 3) {
      m.deallocate_all();
      emptied++;
    } else if (op < 520 || m.live.size() < 8) {
      m.allocate();
    } else {
      m.deallocate();
    }
    ASSERT_FALSE(HasFatalFailure()) << "step " << step;
    // Counts each change of `split` from false to true.
    splits += !was_split && h->split;
    m.check_counters();
    ASSERT_FALSE(HasFatalFailure()) << "step " << step;
    // Checking every byte of every piece is costly, so it is done only every 1000 steps and once
    // at the end.
    if (step % 1000 == 0) {
      m.check_all();
      ASSERT_FALSE(HasFatalFailure()) << "step " << step;
    }
  }
  m.check_all();
  // Lower bounds that show the run really reached emptying, splitting and failing.
  EXPECT_GT(emptied, 20u);
  EXPECT_GT(splits, 20u);
  EXPECT_GT(m.failed, 20u);
  m.deallocate_all();
  m.check_counters();
  LocalHeap_Destroy(h);
}

// ---- Beside the object heap ----

struct Node {
  // The only field described to the collector as a pointer.
  Node *next;
  uint32_t value;
  uint8_t pad[40];
};
Script Node_script;
KRT_TD Node_td;
Node *list_root;
GlobalsScript Roots_script;
KRT_ModuleDesc Roots_desc = {nullptr, nullptr, "LocalHeapRoots", nullptr, nullptr, nullptr, &Node_td};

void register_roots() {
  static bool done = false;
  // Makes later calls do nothing, so the scripts and the module are set up once however many tests
  // call this.
  if (done) return;
  done = true;
  Node_script = Script().pointer(offsetof(Node, next)).end();
  make_type_desc(Node_td, "Node", sizeof(Node), Node_script.data());
  // A globals script covering `list_root` alone, the single root of the kept list.
  Roots_script = GlobalsScript().pointers(&list_root, &list_root).end();
  Roots_desc.offs = Roots_script.data();
  KRT_MODULE(&Roots_desc);
}

__attribute__((noinline)) void make_garbage_and_list(uint32_t count) {
  for (uint32_t i = 0; i < count; i++) {
    void *p;
    KRT_NEW(&Node_td, &p, sizeof(Node), 0);
    Node *n = static_cast<Node *>(p);
    n->value = i;
    // Of 2000 nodes, those with `i` equal to 0, 4, up to 1996 are kept: 500 per call, each pushed
    // at the head.
    if (i % 4 == 0) {  // one in four is kept, the others are garbage
      n->next = list_root;
      list_root = n;
    }
  }
}

TEST_F(LocalHeapTest, CollectionsWithDefragmentationMoveNothingOfALocalHeap) {
  register_roots();
  LocalHeap_Heap h;
  LocalHeap_Create(&h);
  Model m(h, 7);
  list_root = nullptr;
  for (int round = 0; round < 6; round++) {
    SCOPED_TRACE(round);
    make_garbage_and_list(2000);
    for (int i = 0; i < 300; i++) {
      // Two allocations for each free over 300 steps, so the local heap grows across rounds.
      if (i % 3 == 2) m.deallocate();
      else m.allocate();
      ASSERT_FALSE(HasFatalFailure());
    }
    const uint32_t busy = KRT_busylheap, used = KRT_usedlheap;
    // Defragmentation only on odd rounds, so both kinds of collection are checked.
    xrMM_DoDefrag = round % 2;
    EXPECT_EQ(collect_and_check(), "");
    m.check_all();
    ASSERT_FALSE(HasFatalFailure());
    m.check_counters();
    EXPECT_EQ(check_heap(), "");
    // The collection must leave the local heap's block and word counters unchanged.
    EXPECT_EQ(KRT_busylheap, busy);
    EXPECT_EQ(KRT_usedlheap, used);
    uint32_t kept = 0, expect = 0;
    for (Node *n = list_root; n != nullptr; n = n->next, kept++) ASSERT_EQ(n->value % 4, 0u);
    for (uint32_t r = 0; r <= uint32_t(round); r++) expect += 500;
    EXPECT_EQ(kept, expect);
  }
  // A heap at the limit takes a block that the collection gives back from
  // the object heap.
  list_root = nullptr;
  make_garbage_and_list(1);
  // Drops every node before collecting, so `objects_busy` is measured with no reachable nodes.
  list_root = nullptr;
  EXPECT_EQ(collect_and_check(), "");
  // Object-heap bytes: all busy memory minus the local heaps' blocks.
  const uint32_t objects_busy = KRT_busymem - KRT_busylheap;
  make_garbage_and_list(4000);  // unreachable once the list is dropped
  list_root = nullptr;
  ASSERT_GT(KRT_busymem - KRT_busylheap, objects_busy + 4 * BLOCK);
  // One byte short of a block, with automatic collection on: a new block comes only once a
  // collection has returned memory from the unreachable nodes.
  KRT_maxmem = KRT_busymem + BLOCK - 1;
  xrMM_GCAUTO = 1;
  const uint32_t blocks = chain_length(h);
  while (chain_length(h) == blocks) ASSERT_NE(alloc(h, SPACE * 4), nullptr);
  EXPECT_LT(KRT_busymem - KRT_busylheap, objects_busy + 4 * BLOCK) << "a collection gave blocks back";
  m.check_all();
  LocalHeap_Destroy(h);
}

}  // namespace
