// The object heap without collections: objects, open arrays, giving up,
// finalisers, type guards, Modula-2 storage, and the allocator core under a
// randomised load.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "child.h"
#include "catch_trap.h"
#include "heap_check.h"
#include "heap_settings.h"
#include "script.h"
#include "type_desc.h"

namespace {

Script no_pointers = Script().end();

void make_td(KRT_TD &t, const char *name, uint32_t size, KRT_TD *parent) {
  make_type_desc(t, name, size, no_pointers.data(), parent);
}

// Disc extends Circle, which extends Shape; Other stands apart, so the guard cases can test
// extension, exact match and unrelated types.
KRT_TD Shape, Circle, Disc, Other;

class Heap : public HeapSettingsTest {
 protected:
  // Runs once before the suite's tests, which store pointers to these descriptors in object
  // headers.
  static void SetUpTestSuite() {
    make_td(Shape, "Shape", 8, nullptr);
    make_td(Circle, "Circle", 12, &Shape);
    make_td(Disc, "Disc", 16, &Circle);
    make_td(Other, "Other", 8, nullptr);
  }
};

KRT_ObjHeader *header(void *p) { return static_cast<KRT_ObjHeader *>(p) - 1; }

TEST_F(Heap, NewLaysOutHeaderAndZeroedData) {
  // Boundary sizes: 152 gives a 160-byte total, the largest with a class of its own slot size; 153
  // the first normal one (168); 16328 exactly fills a block's usable 16336 bytes; 16329 (16344) is
  // the first large object.
  const uint32_t sizes[] = {1, 8, 12, 152, 153, 400, 4000, 16328, 16329, 100000};
  for (uint32_t size : sizes) {
    SCOPED_TRACE(size);
    const uint32_t used = KRT_usedmem, objects = KRT_objects;
    void *p = nullptr;
    KRT_NEW(&Circle, &p, size, 1);
    ASSERT_NE(p, nullptr);
    KRT_ObjHeader *h = header(p);
    // Data plus the 8-byte header, rounded up to 8: size 1 gives 16, size 12 gives 24, size 153
    // gives 168.
    const uint32_t total = (size + 8 + 7) & ~7u;
    EXPECT_EQ(h->td, &Circle);
    // With keep set to 1, KEEP is the only one of these flags a new object carries.
    EXPECT_EQ(h->info & (KRT_OBJ_KEEP | KRT_OBJ_STORAGE | KRT_OBJ_MARK | KRT_OBJ_FREE |
                         KRT_OBJ_MOVED | KRT_OBJ_AMBIGUOUS),
              KRT_OBJ_KEEP);
    EXPECT_EQ(KRT_usedmem - used, total);
    EXPECT_EQ(KRT_objects - objects, 1u);
    for (uint32_t i = 0; i < size; i++) ASSERT_EQ(static_cast<uint8_t *>(p)[i], 0) << i;
    EXPECT_EQ(check_heap(), "");
    EXPECT_EQ(heap_place(p).size, total);
    // Objects up to the block's usable size carry a nonzero offset in info; the else branch covers
    // large objects, whose offset field is zero and whose block's avail equals the total.
    if (total <= xrMM_BLOCK_USABLE) {
      EXPECT_EQ(xrMM_getHpObjSize(h), total);
      EXPECT_NE(h->info & KRT_OBJ_OFFSET_MASK, 0u);
      xrMM_Block *b = xrMM_blockOf(h);
      EXPECT_EQ(b->magic, xrMM_BLOCK_MAGIC);
      // Totals up to 160 take class total / 8 (24 gives 3, 160 gives 20); larger in-block objects
      // are class 0.
      EXPECT_EQ(b->size_class, total <= 160 ? total / 8 : 0u);
      EXPECT_GE(reinterpret_cast<uint8_t *>(h), reinterpret_cast<uint8_t *>(xrMM_getFirstBlockAdr(b)));
      EXPECT_LE(reinterpret_cast<uint8_t *>(h) + total, xrMM_getLastBlockAdr1(b));
    } else {
      EXPECT_EQ(h->info & KRT_OBJ_OFFSET_MASK, 0u);
      xrMM_Block *b = xrMM_getLargeObjBlock(h);
      EXPECT_EQ(b->magic, xrMM_BLOCK_MAGIC);
      EXPECT_EQ(b->size_class, uint32_t(xrMM_LARGE_CLASS));
      EXPECT_EQ(b->avail, total);
    }
    // The data is dirtied before the dispose, so memory reused from here must be zeroed again by
    // NEW.
    std::memset(p, 0xAB, size);
    KRT_DISPOSE(&p);
    EXPECT_EQ(p, nullptr);
    // The header is still readable after the dispose; only the keep flag is gone.
    EXPECT_EQ(h->info & KRT_OBJ_KEEP, 0u);
    EXPECT_EQ(check_heap(), "");
  }
}

// Every size of small record takes a slot that storage of its size filled
// and gave back: all of the slot's data is zeroed, and nothing past it (the
// heap check reads the headers of the slots after it).
TEST_F(Heap, NewZeroesExactlyTheDataOfEverySmallSlot) {
  // The largest threshold count, so that the many allocations below do not start a collection
  // between freeing the storage and reusing its slots.
  xrMM_GCTHRESCNT = 0xFFFFFFFFu;
  constexpr uint32_t COUNT = 40;
  for (uint32_t size = 1; size <= 152; size++) {
    SCOPED_TRACE(size);
    // The whole data part of the slot, not just the request: size 1 gives a 16-byte slot with 8
    // data bytes, size 9 a 24-byte slot with 16.
    const uint32_t data = ((size + 15) & ~7u) - 8;
    std::vector<void *> storage(COUNT), records(COUNT);
    for (void *&q : storage) {
      KRT_ALLOCATE(&q, size);
      ASSERT_NE(q, nullptr);
      std::memset(q, 0xA5, data);
    }
    const std::vector<void *> dirty = storage;
    for (void *&q : storage) KRT_DEALLOCATE(&q);
    uint32_t reused = 0;
    for (void *&p : records) {
      KRT_NEW(&Shape, &p, size, 1);
      ASSERT_NE(p, nullptr);
      for (uint32_t i = 0; i < data; i++) ASSERT_EQ(static_cast<uint8_t *>(p)[i], 0) << i;
      reused += std::find(dirty.begin(), dirty.end(), p) != dirty.end();
    }
    EXPECT_GT(reused, 0u) << "no record took a slot that storage left dirty";
    // One walk of the heap for all the records of a size.
    const HeapView heap;
    ASSERT_EQ(heap.problem(), "");
    for (void *p : records) {
      const HeapPlace *place = heap.find(p);
      ASSERT_NE(place, nullptr);
      EXPECT_EQ(place->size, data + 8);
    }
    for (void *&p : records) KRT_DISPOSE(&p);
  }
}

TEST_F(Heap, NewOfSizeZeroAllocatesNothing) {
  const uint32_t used = KRT_usedmem, objects = KRT_objects;
  void *p = &p;
  KRT_NEW(&Shape, &p, 0, 0);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(KRT_usedmem, used);
  EXPECT_EQ(KRT_objects, objects);
  KRT_DISPOSE(&p);  // NIL: nothing happens
}

TEST_F(Heap, OpenArraysCarryTheirDescriptor) {
  const uint32_t lens[] = {3, 4};
  void *p = nullptr;
  // Two dimensions, 3 by 4, of 16-byte Disc elements: the 16-byte descriptor holds the data
  // pointer, then 3, the stride 4 * 16 = 64, and 4; the data block is 3 * 4 * 16 + 8 = 200 bytes.
  KRT_NEW_OPEN(&Disc, &p, 16, lens, 2, 1);
  ASSERT_NE(p, nullptr);
  uint32_t *desc = static_cast<uint32_t *>(p);
  EXPECT_EQ(header(p)->td, xrO2MM_dynarrs[1]);
  EXPECT_STREQ(xrO2MM_dynarrs[1]->name, "$DYNARR");
  EXPECT_EQ(xrO2MM_dynarrs[1]->size, 16u);
  // The descriptor's first word is the data address as 32 bits, turned back into a pointer here.
  void *data = reinterpret_cast<void *>(desc[0]);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(header(data)->td, &Disc);
  EXPECT_EQ(xrMM_getHpObjSize(header(data)), 3u * 4 * 16 + 8);
  EXPECT_EQ(desc[1], 3u);
  EXPECT_EQ(desc[3], 4u);
  EXPECT_EQ(desc[2], 4u * 16);
  KRT_DISPOSE(&p);
  // Disposing the descriptor also drops the keep flag of the data block it points to.
  EXPECT_EQ(header(data)->info & KRT_OBJ_KEEP, 0u);
  EXPECT_EQ(reinterpret_cast<KRT_ObjHeader *>(desc)[-1].info & KRT_OBJ_KEEP, 0u);

  const uint32_t zero[] = {5, 0};
  // The zero inner length leaves no data, yet the descriptor is still made.
  KRT_NEW_OPEN(&Disc, &p, 16, zero, 2, 1);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(static_cast<uint32_t *>(p)[0], 0u) << "a zero length gives no data";
  KRT_DISPOSE(&p);
}

bool in_list(xrMM_Block *sentinel, xrMM_Block *b) {
  for (xrMM_Block *x = sentinel->next; x != sentinel; x = x->next)
    if (x == b) return true;
  return false;
}

// A block of 16-byte slots holds exactly 1021 of them, the last ending with
// the block. Whichever way it is filled, by its frontier or by its last free
// slot, and whether the last object is a record or storage, the block then
// leaves the list of blocks with room.
TEST_F(Heap, BlockFilledToItsEndMovesToTheFullList) {
  xrMM_GCTHRESCNT = 0xFFFFFFFFu;
  xrMM_GCAUTO = 0;
  // 16336 usable bytes divide into exactly 1021 slots of 16 bytes, class 16 / 8 = 2; an 8-byte
  // record (8 + 8 header) takes one slot.
  constexpr uint32_t SLOT = 16, SLOTS = xrMM_BLOCK_USABLE / SLOT, CLASS = SLOT / 8;
  static_assert(SLOTS * SLOT == xrMM_BLOCK_USABLE);
  // Records of 8 bytes until one is the first slot of a fresh block.
  void *p = nullptr;
  xrMM_Block *b = nullptr;
  // Allocates until a record is the first slot of a block whose frontier lies just past it, a
  // block opened by that record; 2 * SLOTS bounds the search.
  for (uint32_t i = 0; i <= 2 * SLOTS && b == nullptr; i++) {
    KRT_NEW(&Shape, &p, 8, 1);
    xrMM_Block *at = xrMM_blockOf(header(p));
    if (header(p) == xrMM_getFirstBlockAdr(at) && at->frontier == reinterpret_cast<uint8_t *>(header(p)) + SLOT)
      b = at;
  }
  ASSERT_NE(b, nullptr);
  std::vector<void *> storage;
  // Fills slots 1 to 1020 from the frontier, every fifth as storage; each must land exactly i * 16
  // bytes after the first, and the block stays at the head of the list with room until the last.
  for (uint32_t i = 1; i < SLOTS; i++) {
    ASSERT_FALSE(b->in_b_list) << i;
    ASSERT_EQ(xrMM_f_blocks[CLASS].next, b) << i;
    void *q = nullptr;
    if (i % 5 == 0) {
      KRT_ALLOCATE(&q, 8);
      storage.push_back(q);
    } else {
      KRT_NEW(&Shape, &q, 8, 1);
    }
    ASSERT_EQ(header(q), reinterpret_cast<KRT_ObjHeader *>(reinterpret_cast<uint8_t *>(header(p)) + i * SLOT));
  }
  // With the last slot taken, the frontier reaches the block's end, avail is 0 and the block is in
  // the list of full blocks only.
  EXPECT_EQ(b->frontier, reinterpret_cast<uint8_t *>(b) + xrMM_BLOCK_SIZE);
  EXPECT_EQ(b->avail, 0u);
  EXPECT_TRUE(b->in_b_list);
  EXPECT_TRUE(in_list(&xrMM_b_blocks[CLASS], b));
  EXPECT_FALSE(in_list(&xrMM_f_blocks[CLASS], b));

  // One slot freed puts the block back in front; a record takes the slot
  // and the block is full again.
  void *freed = storage.back();
  storage.pop_back();
  // Freeing one 16-byte slot gives avail 16 and puts the block first in the list with room again.
  KRT_DEALLOCATE(&freed);
  EXPECT_EQ(xrMM_f_blocks[CLASS].next, b);
  EXPECT_EQ(b->avail, SLOT);
  void *q = nullptr;
  KRT_NEW(&Shape, &q, 8, 1);
  EXPECT_EQ(xrMM_blockOf(header(q)), b);
  EXPECT_EQ(b->avail, 0u);
  EXPECT_EQ(b->free_list, nullptr);
  EXPECT_TRUE(b->in_b_list);
  EXPECT_TRUE(in_list(&xrMM_b_blocks[CLASS], b));
  EXPECT_FALSE(in_list(&xrMM_f_blocks[CLASS], b));
  // The block now has neither frontier room nor free slots, so the next record comes from another
  // block.
  KRT_NEW(&Shape, &q, 8, 1);
  EXPECT_NE(xrMM_blockOf(header(q)), b) << "a full block serves nothing";
  for (void *s : storage) KRT_DEALLOCATE(&s);
  EXPECT_EQ(check_heap(), "");
}

struct GuardCase {
  KRT_TD *dynamic;  // nullptr: a NIL pointer
  KRT_TD *guard;
  bool exact;
  int32_t trap;  // -1: passes
};

void *guard_object;
GuardCase current_guard;

// Gives the shared object the case's dynamic type, or uses NIL, then runs the pointer guard and
// the descriptor guard; a guard returning anything but its argument raises 999, a number no case
// expects.
void run_guard(void *) {
  const GuardCase &c = current_guard;
  void *p = c.dynamic ? guard_object : nullptr;
  if (c.dynamic) header(p)->td = c.dynamic;
  void *r = c.exact ? KRT_GUARDPE_F(p, c.guard) : KRT_GUARDP_F(p, c.guard);
  if (r != p) KRT_TRAP_F(999);
  if (c.dynamic) {
    KRT_TD *v = c.exact ? KRT_GUARDVE_F(c.dynamic, c.guard) : KRT_GUARDV_F(c.dynamic, c.guard);
    if (v != c.dynamic) KRT_TRAP_F(999);
  }
}

TEST_F(Heap, TypeGuards) {
  KRT_NEW(&Disc, &guard_object, 16, 1);
  // Without exact, a guard passes when the dynamic type is the guard type or extends it (Disc by
  // Shape); with exact, only the same type passes (Disc by Circle traps). A NIL pointer traps in
  // either form.
  const GuardCase cases[] = {
      {&Circle, &Circle, false, -1}, {&Disc, &Shape, false, -1}, {&Disc, &Circle, false, -1},
      {&Circle, &Disc, false, 16},   {&Shape, &Other, false, 16}, {&Other, &Circle, false, 16},
      {nullptr, &Shape, false, 3},   {&Circle, &Circle, true, -1}, {&Disc, &Circle, true, 16},
      {&Circle, &Disc, true, 16},    {nullptr, &Shape, true, 3},
  };
  for (const auto &c : cases) {
    current_guard = c;
    int32_t number = -1;
    char message[KRT_MESSAGE_SIZE];
    const int raised = catch_trap(run_guard, nullptr, &number, message);
    SCOPED_TRACE(testing::Message() << (c.dynamic ? c.dynamic->name : "NIL") << " guarded by "
                                    << c.guard->name << (c.exact ? " exactly" : ""));
    if (c.trap < 0) {
      EXPECT_FALSE(raised) << message;
    } else {
      EXPECT_TRUE(raised);
      EXPECT_EQ(number, c.trap);
    }
  }
  // A descriptor without its validity word.
  KRT_TD broken = Circle;
  broken.magic = 0;
  current_guard = {&broken, &Circle, false, 0};
  int32_t number = -1;
  char message[KRT_MESSAGE_SIZE];
  EXPECT_TRUE(catch_trap(run_guard, nullptr, &number, message));
  EXPECT_STREQ(message, "ASSERT(FALSE, 102): a type guard meets an invalid type descriptor");
  header(guard_object)->td = &Disc;
}

struct DestructorCase {
  bool nil_object, nil_proc, keep;
  KRT_TD *td;
  int32_t assertion;
  const char *message;
};
DestructorCase current_destructor;
void finaliser(void *) {}
// Builds one case: no object, or a kept or unkept one with the case's descriptor put in its
// header, then registers the finaliser or NIL.
void run_destructor(void *) {
  const DestructorCase &c = current_destructor;
  void *obj = nullptr;
  if (!c.nil_object) KRT_NEW(&Shape, &obj, 8, c.keep);
  if (obj) header(obj)->td = c.td;
  KRT_DESTRUCTOR(obj, c.nil_proc ? nullptr : finaliser);
}

TEST_F(Heap, DestructorChecksItsArguments) {
  KRT_TD broken = Shape;
  broken.magic = 1;
  // Each case breaks one precondition of KRT_DESTRUCTOR with the others met, and expects its own
  // assertion number, 102 to 105.
  const DestructorCase cases[] = {
      {true, false, false, &Shape, 102, "ASSERT(FALSE, 102): a finaliser is registered for NIL"},
      {false, true, false, &Shape, 103, "ASSERT(FALSE, 103): a NIL finaliser is registered"},
      {false, false, true, &Shape, 104,
       "ASSERT(FALSE, 104): a finaliser is registered for a kept or storage object"},
      {false, false, false, &broken, 105,
       "ASSERT(FALSE, 105): a finaliser is registered for an object with an invalid type descriptor"},
  };
  for (const auto &c : cases) {
    current_destructor = c;
    int32_t number = -1;
    char message[KRT_MESSAGE_SIZE];
    ASSERT_TRUE(catch_trap(run_destructor, nullptr, &number, message));
    EXPECT_EQ(number, c.assertion);
    EXPECT_STREQ(message, c.message);
  }
}

TEST(HeapPrograms, FinalisersRunAtProgramEndNewestFirstOnce) {
  ChildResult r = run_program("heap", {"finalisers"});
  // The finalisers run after the body, newest first, and one that raises does not stop the ones
  // after it.
  EXPECT_EQ(r.out, "body done\nfinalise 3\nfinalise 2 and raise\nfinalise 1\nfinalise 1\n");
  EXPECT_EQ(r.status, 0);
}

TEST(HeapPrograms, ExhaustedHeapTraps17) {
  ChildResult r = run_program("heap", {"exhaust"});
  EXPECT_EQ(r.out, "ALLOCATE answers NIL\n\n#RTS: unhandled exception #17: out of heap space\n");
  EXPECT_EQ(r.status, KRT_ABORT_STATUS);
}

// ---- Modula-2 storage ----

TEST(Storage, AllocateAndDeallocateCountAtOnce) {
  void *p = &p;
  KRT_ALLOCATE(&p, 0);
  EXPECT_EQ(p, nullptr);
  KRT_DEALLOCATE(&p);
  // Sizes across small, normal and large: 70000 exceeds a block's usable bytes and is a large
  // object.
  for (uint32_t size : {4u, 100u, 1000u, 70000u}) {
    const uint32_t used = KRT_usedmem, objects = KRT_objects, busy = KRT_busymem;
    KRT_ALLOCATE(&p, size);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(header(p)->td, krt_td_null);
    EXPECT_TRUE(header(p)->info & KRT_OBJ_STORAGE);
    std::memset(p, 0x5A, size);
    KRT_DEALLOCATE(&p);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(KRT_usedmem, used);
    EXPECT_EQ(KRT_objects, objects);
    // Only a large object's block is expected back; the blocks of smaller storage may stay held.
    if (size > xrMM_BLOCK_USABLE) {
      EXPECT_EQ(KRT_busymem, busy) << "a large block goes back";
    }
  }
}

TEST(Storage, ValueParameterCopies) {
  const uint32_t used = KRT_usedmem, objects = KRT_objects;
  char text[] = "value parameter";
  for (uint32_t size : {uint32_t(sizeof text), 0u, 20000u}) {
    // One byte more than the copy, so even size 0 has a real source address.
    std::vector<char> original(size + 1, 'q');
    if (size == sizeof text) std::memcpy(original.data(), text, size);
    void *p = original.data();
    KRT_PCOPY(&p, size);
    ASSERT_NE(p, nullptr);
    // Even a zero-size copy is a separate storage object, so PFREE has one to free.
    EXPECT_NE(p, original.data());
    EXPECT_EQ(std::memcmp(p, original.data(), size), 0);
    EXPECT_TRUE(header(p)->info & KRT_OBJ_STORAGE);
    KRT_PFREE(p);
    EXPECT_EQ(KRT_usedmem, used);
    EXPECT_EQ(KRT_objects, objects);
  }
}

void *twice;
// The first DEALLOCATE frees the block and clears twice; copy still holds the freed address, and
// the second must raise assertion 100.
void deallocate_twice(void *) {
  void *copy = twice;
  KRT_DEALLOCATE(&twice);
  KRT_DEALLOCATE(&copy);
}

TEST(Storage, DeallocateOfObjectOnlyDropsKeepAndDoubleFreeIsAsserted) {
  void *obj;
  // A record, not storage: DEALLOCATE on it clears the pointer and drops keep, but its bytes stay
  // counted as used.
  KRT_NEW(krt_td_null, &obj, 24, 1);
  void *alias = obj;
  const uint32_t used = KRT_usedmem;
  KRT_DEALLOCATE(&obj);
  EXPECT_EQ(obj, nullptr);
  EXPECT_EQ(header(alias)->info & KRT_OBJ_KEEP, 0u);
  EXPECT_EQ(KRT_usedmem, used);

  KRT_ALLOCATE(&twice, 40);
  int32_t number = -1;
  char message[KRT_MESSAGE_SIZE];
  ASSERT_TRUE(catch_trap(deallocate_twice, nullptr, &number, message));
  EXPECT_EQ(number, 100);
}

TEST(Storage, DynamicArrays) {
  const uint32_t used = KRT_usedmem, objects = KRT_objects;
  void *p = &p;
  const uint32_t zero[] = {4, 0};
  KRT_DYNALLOCATE(&p, 8, zero, 2);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(KRT_usedmem, used) << "no descriptor left behind";
  EXPECT_EQ(KRT_objects, objects);

  const uint32_t lens[] = {4, 5};
  // 4 by 5 of 8-byte elements: a data block of 4 * 5 * 8 + 8 = 168 bytes behind a storage
  // descriptor.
  KRT_DYNALLOCATE(&p, 8, lens, 2);
  ASSERT_NE(p, nullptr);
  uint32_t *desc = static_cast<uint32_t *>(p);
  EXPECT_EQ(desc[1], 4u);
  EXPECT_EQ(desc[3], 5u);
  EXPECT_EQ(xrMM_getHpObjSize(header(reinterpret_cast<void *>(desc[0]))), 4u * 5 * 8 + 8);
  EXPECT_TRUE(header(p)->info & KRT_OBJ_STORAGE);
  KRT_DYNDEALLOCATE(&p);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(KRT_usedmem, used);

  const uint32_t two_three[] = {2, 3};
  // A nested table of 2 rows of 3 four-byte elements: by the formula below, (4 * 3 + 4) * 2 = 32
  // bytes, the 2 row pointers first and the rows at 8 and 20, 12 bytes apart.
  KRT_DYNCALLOCATE(&p, 4, two_three, 2);
  ASSERT_NE(p, nullptr);
  uint8_t *base = static_cast<uint8_t *>(p);
  EXPECT_EQ(xrMM_getHpObjSize(header(p)), 32u + 8);
  EXPECT_EQ(reinterpret_cast<uint8_t **>(base)[0], base + 8);
  EXPECT_EQ(reinterpret_cast<uint8_t **>(base)[1], base + 20);
  KRT_DYNCDEALLOCATE(&p);
  EXPECT_EQ(p, nullptr);

  const uint32_t with_zero[] = {2, 0, 5};
  // ((4 * 5 + 4) * 0 + 4) * 2 = 8: only the two row pointers, both at the empty rows at the
  // block's end, 8 bytes in.
  KRT_DYNCALLOCATE(&p, 4, with_zero, 3);
  ASSERT_NE(p, nullptr);
  base = static_cast<uint8_t *>(p);
  EXPECT_EQ(xrMM_getHpObjSize(header(p)), 8u + 8);
  EXPECT_EQ(reinterpret_cast<uint8_t **>(base)[0], base + 8);
  EXPECT_EQ(reinterpret_cast<uint8_t **>(base)[1], base + 8);
  KRT_DYNCDEALLOCATE(&p);
  EXPECT_EQ(KRT_usedmem, used);
  EXPECT_EQ(KRT_objects, objects);

  const uint32_t huge[] = {65536, 65536, 65536};
  // ((4 * 65536 + 4) * 65536 + 4) * 65536 needs about 50 bits, so the call must give NIL.
  KRT_DYNCALLOCATE(&p, 4, huge, 3);
  EXPECT_EQ(p, nullptr) << "a size beyond 32 bits is refused";
}

// The nested-table size, (..((e * len[d-1] + 4) * len[d-2] + 4) .. ) * len[0],
// at the edges of 32 bits: a zero length makes its product 0 whatever lies
// inside it, also past 2^32; a size of 2^32 or more gives NIL, never a block
// of the size wrapped to 32 bits.
TEST(Storage, NestedTableSizes) {
  constexpr uint32_t NIL = 0;
  constexpr uint32_t MAX = 0xFFFFFFFF;
  struct Case {
    uint32_t elem_size;
    std::vector<uint32_t> lengths;
    uint32_t size;  // of the block, or NIL
  };
  const Case cases[] = {
      {4, {2, 0, 1u << 31}, 8},           // inside a zero length: 2^33, taking no room
      {MAX, {1, 0, MAX}, 4},              // near 2^64 inside the zero
      {1u << 31, {2, 0}, 8},              // a zero length under a huge element
      {0, {3, 5}, 12},                    // elements of no size: only the table
      {4, {2, 3, 0}, 32},                 // zero innermost: the tables of tables
      {4, {0, 1u << 31, 1u << 31}, NIL},  // zero outermost: no room at all
      {4, {(1u << 30) + 1}, NIL},         // 2^32 + 4, which wraps to 4
      {2, {1u << 31}, NIL},               // exactly 2^32, which wraps to 0
      {1, {1, MAX - 3}, NIL},             // (2^32 - 4 + 4) * 1 = 2^32
      {4, {1u << 30, 0}, NIL},            // a table of 2^30 pointers: 2^32
      {1, {MAX}, NIL},                    // 2^32 - 1 fits but no heap has it
      {4, {3, 1u << 31, 0}, NIL},         // 2^33 of tables, outside the zero
      {4, {1u << 31, 0, 5}, NIL},         // the zero does not hide its own table
      {1, {0x10000, 0x10000}, NIL},       // (2^16 + 4) * 2^16 = 2^32 + 2^18
  };
  const uint32_t used = KRT_usedmem, objects = KRT_objects;
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.lengths) + " of " + std::to_string(c.elem_size));
    void *p = &p;
    KRT_DYNCALLOCATE(&p, c.elem_size, c.lengths.data(), uint32_t(c.lengths.size()));
    if (c.size == NIL) {
      EXPECT_EQ(p, nullptr);
      continue;
    }
    EXPECT_NE(p, nullptr);
    // Stops here if the expectation above failed, before a size is read through a NIL header.
    if (p == nullptr) continue;
    // The block is the table plus an 8-byte header, rounded to 8: a 12-byte table gives 24, a
    // 4-byte one 16.
    EXPECT_EQ(xrMM_getHpObjSize(header(p)), (c.size + 8 + 7) & ~7u);
    KRT_DYNCDEALLOCATE(&p);
  }
  EXPECT_EQ(KRT_usedmem, used);
  EXPECT_EQ(KRT_objects, objects);
}

// Storage blocks of random sizes allocated and freed at random: no two live
// blocks overlap, contents survive, and the counters follow the live set.
TEST(Storage, RandomisedAgainstModel) {
  std::mt19937 rng(20261216);
  struct Live {
    void *p;
    uint32_t size;
    uint8_t fill;
  };
  std::vector<Live> live;
  // What earlier tests left unreachable goes now, not in a collection the
  // budget starts halfway.
  collect_without_stack_scan();
  const uint32_t used0 = KRT_usedmem, objects0 = KRT_objects;
  uint64_t model_used = 0;
  auto total = [](uint32_t size) { return (size + 15) & ~7u; };
  for (int step = 0; step < 60000; step++) {
    // Allocates on an empty set or with chance 55 in 100, so the live set grows slowly over the
    // run.
    if (live.empty() || rng() % 100 < 55) {
      const uint32_t r = rng() % 100;
      // 60% small (1 to 152), 37% normal (153 to 16152), 3% large (16329 to 66328).
      const uint32_t size = r < 60 ? 1 + rng() % 152 : r < 97 ? 153 + rng() % 16000 : 16329 + rng() % 50000;
      void *p;
      KRT_ALLOCATE(&p, size);
      ASSERT_NE(p, nullptr);
      const uint8_t fill = uint8_t(rng());
      std::memset(p, fill, size);
      live.push_back({p, size, fill});
      model_used += total(size);
    } else {
      const size_t i = rng() % live.size();
      Live l = live[i];
      const uint8_t *b = static_cast<uint8_t *>(l.p);
      // Each block's fill byte is checked before it goes, so an overlap with a later allocation
      // shows here.
      for (uint32_t k = 0; k < l.size; k++) ASSERT_EQ(b[k], l.fill) << "block corrupted";
      KRT_DEALLOCATE(&l.p);
      live[i] = live.back();
      live.pop_back();
      model_used -= total(l.size);
    }
    ASSERT_EQ(KRT_usedmem - used0, model_used);
    ASSERT_EQ(KRT_objects - objects0, live.size());
    // The full heap check walks everything, so it runs only every 1000 steps, while the counters
    // are checked every step.
    if (step % 1000 == 0) {
      ASSERT_EQ(check_heap(), "") << "step " << step;
    }
  }
  ASSERT_EQ(check_heap(), "");
  // Header address to end address, sorted, so each range must begin at or after the end of the one
  // before.
  std::map<uintptr_t, uintptr_t> ranges;
  for (const auto &l : live) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(header(l.p));
    ranges[a] = a + total(l.size);
    const uint8_t *b = static_cast<uint8_t *>(l.p);
    for (uint32_t k = 0; k < l.size; k++) ASSERT_EQ(b[k], l.fill);
  }
  uintptr_t end = 0;
  for (const auto &[a, e] : ranges) {
    EXPECT_GE(a, end) << "overlapping blocks";
    end = e;
  }
  for (auto &l : live) KRT_DEALLOCATE(&l.p);
  EXPECT_EQ(check_heap(), "");
  EXPECT_EQ(KRT_usedmem, used0);
  EXPECT_EQ(KRT_objects, objects0);
}

}  // namespace
