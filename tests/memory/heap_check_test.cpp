// The tests' own tools: the heap checker names a broken invariant when one
// is broken on purpose (and restored before anything else runs), and the
// script builder writes the words the compiler writes.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "heap_check.h"
#include "heap_settings.h"
#include "krt_services.h"
#include "script.h"
#include "type_desc.h"
#include "xrObjHeader.h"

namespace {

// Filled by new_object on its first call, which it detects by the magic word not yet matching
// KRT_TD_MAGIC; every object made in this file uses it.
KRT_TD Plain_td;
Script no_pointers = Script().end();

GlobalsScript no_globals = GlobalsScript().end();
// The module new_object registers: an empty globals script and Plain_td, with the other fields
// null.
KRT_ModuleDesc Test_desc = {nullptr, nullptr, "HeapCheckTest", no_globals.data(), nullptr, nullptr, &Plain_td};

// Registering a module, as a program's first module does, starts the collector.
void *new_object(uint32_t size) {
  if (Plain_td.magic != KRT_TD_MAGIC) {
    make_type_desc(Plain_td, "Plain", 8, no_pointers.data());
    KRT_MODULE(&Test_desc);
  }
  void *p = nullptr;
  KRT_NEW(&Plain_td, &p, size, 1);  // kept: no collection takes it from the test
  return p;
}

// A case of NamesWhatIsBroken: act runs once to break the heap and once more to restore it, so
// each act must undo itself when repeated.
struct Breakage {
  const char *what;
  uint32_t size;                             // of the object it is done to
  std::function<void(KRT_ObjHeader *)> act;  // breaks; called again, repairs
  const char *report;                        // a part of what the checker says
};

// XOR with the same bits twice gives back the original word, which makes every flip-based act its
// own repair.
void flip(uint32_t &word, uint32_t bits) { word ^= bits; }

// Takes a large object's block off its list, and the object and the block
// out of the counters, as a core that lost a block would; called again,
// puts them back.
void lose_block(KRT_ObjHeader *h) {
  // Alternates between the two calls of one case: false means the block is still linked.
  static bool lost = false;
  xrMM_Block *b = xrMM_getLargeObjBlock(h);
  // -1 while unlinking, +1 while relinking, so the three counters fall and rise by the same
  // amounts; for the 20000-byte case KRT_objects moves by 1 and KRT_usedmem by the avail of 20008.
  const int32_t sign = lost ? 1 : -1;
  if (!lost) {
    b->prev->next = b->next;
    b->next->prev = b->prev;
  } else {
    // Relinks right after the large-class sentinel, which need not be the block's old place in the
    // list.
    xrMM_Block *list = &xrMM_b_blocks[xrMM_LARGE_CLASS];
    b->next = list->next;
    b->prev = list;
    list->next->prev = b;
    list->next = b;
  }
  KRT_busymem += sign * int32_t(b->bytes);
  KRT_usedmem += sign * int32_t(b->avail);
  KRT_objects += sign;
  lost = !lost;
}

TEST(HeapCheck, NamesWhatIsBroken) {
  ASSERT_EQ(check_heap(), "");
  const Breakage cases[] = {
      {"a mark bit left on a small object", 16,
       [](KRT_ObjHeader *h) { flip(h->info, KRT_OBJ_MARK); }, "outside a collection"},
      {"a moved bit left on a normal object", 400,
       [](KRT_ObjHeader *h) { flip(h->info, KRT_OBJ_MOVED); }, "outside a collection"},
      {"a mark bit left on a large object", 20000,
       [](KRT_ObjHeader *h) { flip(h->info, KRT_OBJ_MARK); }, "outside a collection"},
      {"a small block's avail not updated", 16,
       [](KRT_ObjHeader *h) { flip(krt::xrHeader::block_of(h)->avail, 8); }, "avail is"},
      {"a normal block's avail not updated", 400,
       [](KRT_ObjHeader *h) { flip(krt::xrHeader::block_of(h)->avail, 400); }, "avail is"},
      {"a distance that leads elsewhere", 400,
       [](KRT_ObjHeader *h) { flip(h->info, 1u << krt::xrHeader::OFFSET_SHIFT); }, "leads to"},
      {"a normal object that overlaps the next", 400,
       [](KRT_ObjHeader *h) { flip(h->info, 0x20000u >> 4); }, "normal block"},
      {"a size of zero", 400, [](KRT_ObjHeader *h) { flip(h->info, 400 + 8); }, "does not cover itself"},
      {"a small slot of the wrong size", 16, [](KRT_ObjHeader *h) { flip(h->info, 8); }, "says size"},
      {"a free slot missing from the free list", 16,
       [](KRT_ObjHeader *h) {
         flip(h->info, KRT_OBJ_FREE);
         // A 16-byte request takes a 24-byte slot (16 + 8 header), so avail moves by the slot's
         // size along with the free bit, leaving only the free list out of step.
         krt::xrHeader::block_of(h)->avail += krt::xrHeader::is_free(h) ? 24 : -24;
       },
       "free slots"},
      {"a block with a wrong magic word", 16,
       [](KRT_ObjHeader *h) { flip(krt::xrHeader::block_of(h)->magic, 1); }, "no magic word"},
      {"a block of another class", 16,
       [](KRT_ObjHeader *h) { krt::xrHeader::block_of(h)->size_class ^= 1; },
       "is of class"},
      {"a counter of used bytes that is off", 16, [](KRT_ObjHeader *) { flip(KRT_usedmem, 8); }, "KRT_usedmem"},
      {"a counter of objects that is off", 16, [](KRT_ObjHeader *) { flip(KRT_objects, 1); }, "KRT_objects"},
      {"a counter of blocks held that is off", 16, [](KRT_ObjHeader *) { flip(KRT_busymem, 16384); },
       "KRT_busymem says"},
      {"a large block the lists lost, with its counts", 20000, lose_block, "the core maps"},
  };
  for (const Breakage &c : cases) {
    SCOPED_TRACE(c.what);
    // Sizes 16, 400 and 20000 put the object in a small, a normal and a large block.
    void *p = new_object(c.size);
    KRT_ObjHeader *h = krt::xrHeader::header_of(p);
    c.act(h);
    // The report is taken while broken and the repair follows at once, before any expectation, so
    // a failing expectation never leaves a broken heap to later cases.
    const std::string report = check_heap();
    c.act(h);
    EXPECT_NE(report.find(c.report), std::string::npos) << "the checker says: \"" << report << "\"";
    EXPECT_EQ(check_heap(), "");
    KRT_DISPOSE(&p);
  }
}

TEST(HeapCheck, AnswersWhereAnObjectIs) {
  void *small = new_object(16), *normal = new_object(400), *large = new_object(20000);
  const HeapView view;
  ASSERT_EQ(view.problem(), "");
  // 16 + 8 header = 24 bytes, class 24 / 8 = 3; 400 bytes go to a normal block of class 0; the
  // large one is 20000 + 8 = 20008, already a multiple of 8.
  EXPECT_EQ(view.find(small)->size_class, 3u);
  EXPECT_EQ(view.find(normal)->size_class, 0u);
  EXPECT_EQ(view.find(large)->size_class, uint32_t(xrMM_LARGE_CLASS));
  EXPECT_EQ(view.find(large)->size, 20008u);
  EXPECT_EQ(heap_object_bytes(large), 20008u);
  // Only an object's start is answered; eight bytes into it gives nothing.
  EXPECT_EQ(view.find(static_cast<uint8_t *>(normal) + 8), nullptr) << "not where an object starts";
  EXPECT_TRUE(view.allocated(small));
  EXPECT_TRUE(view.allocated(normal));
  EXPECT_TRUE(view.allocated(large));
  for (void **p : {&small, &normal, &large}) {
    void *was = *p;
    KRT_DISPOSE(p);
    // Disposing clears the keep flag, and a collection without a stack scan is not held back by
    // the copy in was, so the object goes.
    collect_without_stack_scan();
    EXPECT_FALSE(heap_holds(was));
  }
  EXPECT_EQ(check_heap(), "");
}

struct Pair {
  int32_t n;
  void *p;
};
// The offsets expected below are this layout's with 4-byte pointers: pair at 8, pairs[0] at 16,
// pairs[2] at 32, ptrs[0] at 40 and ptrs[3] at 52.
struct Layout {
  void *first;
  int32_t n;
  Pair pair;
  Pair pairs[3];
  void *ptrs[4];
};

TEST(Script, WritesTheCompilersWords) {
  KRT_TD Pair_td;
  const uint32_t td = uint32_t(reinterpret_cast<uintptr_t>(&Pair_td));
  Script s = Script()
                 .pointer(offsetof(Layout, first))
                 .record(&Pair_td, offsetof(Layout, pair))
                 .records(&Pair_td, offsetof(Layout, pairs[0]), offsetof(Layout, pairs[2]))
                 .pointers(offsetof(Layout, ptrs[0]), offsetof(Layout, ptrs[3]))
                 .end();
  // Each offset appears with 4 added, and a range has its last offset written before its first.
  EXPECT_EQ(s.words(), (std::vector<uint32_t>{0 + 4, 3, td, 8 + 4, 2, 32 + 4, 3, td, 16 + 4, 2, 52 + 4, 40 + 4, 1}));

  void *g[2];
  const uint32_t g0 = uint32_t(reinterpret_cast<uintptr_t>(&g[0]));
  const uint32_t g1 = uint32_t(reinterpret_cast<uintptr_t>(&g[1]));
  GlobalsScript m = GlobalsScript().pointer(&g[0]).pointers(&g[0], &g[1]).record(&Pair_td, &g[0]).end();
  EXPECT_EQ(m.words(), (std::vector<uint32_t>{g0, 2, g1, g0, 3, td, g0, 1}));
}

}  // namespace
