// The heap walk behind heap_check.h. It reads headers only through xrHeader,
// the one definition of the header word, and finds blocks only through the
// core's lists, so an address the heap has given back is never read.
#include "heap_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "xrMM.h"
#include "xrObjHeader.h"

namespace {

// Flags that no object may carry outside a collection.
constexpr uint32_t COLLECTION_ONLY = KRT_OBJ_MARK | KRT_OBJ_MOVED | KRT_OBJ_AMBIGUOUS;
// More blocks than any test maps: a list that goes on longer has a loop.
constexpr uint32_t MAX_BLOCKS = 1u << 20;

// Gives byte pointers, so offsets within a block come from plain subtraction.
uint8_t *bytes(const void *p) { return krt::xrHeader::bytes_of(p); }

// Formats a pointer, or below a header word, for failure messages.
std::string hex(const void *p) {
  char s[16];
  std::snprintf(s, sizeof s, "%p", p);
  return s;
}
std::string hex(uint32_t v) {
  char s[16];
  std::snprintf(s, sizeof s, "0x%x", unsigned(v));
  return s;
}

// Class 0 is a normal block and xrMM_LARGE_CLASS a large one; any other class is a small block of
// fixed-size slots.
std::string where(const xrMM_Block *b, uint32_t c) {
  const char *kind = c == 0 ? "normal" : c == xrMM_LARGE_CLASS ? "large" : "small";
  return std::string(kind) + " block " + hex(b) + " (class " + std::to_string(c) + ")";
}

// Gives a header's byte offset from its block's start, for example "+64 (header ...)".
std::string at(const xrMM_Block *b, const void *h) {
  return "+" + std::to_string(bytes(h) - bytes(b)) + " (header " + hex(h) + ")";
}

// Walks every block on the f and b lists of every size class and checks each block's links and
// contents. It records each header it finds into places_ and totals live objects and bytes into
// the caller's variables. Only the first problem found is kept, and it stops the walk.
class Walk {
 public:
  // All four outputs are references owned by the caller, HeapView, which the walk fills in place.
  Walk(std::vector<HeapPlace> &places, std::string &problem, uint32_t &objects, uint64_t &bytes)
      : places_(places), problem_(problem), objects_(objects), bytes_(bytes) {}

  void run() {
    std::unordered_set<const xrMM_Block *> seen;
    // The f lists are walked first (in_b 0), then the b lists; any problem stops both loops.
    for (int in_b = 0; in_b < 2 && problem_.empty(); in_b++) {
      // Each list's head is the sentinel at index c of its array. The list is circular and ends
      // when a link returns to the sentinel.
      xrMM_Block *lists = in_b ? xrMM_b_blocks : xrMM_f_blocks;
      const char *name = in_b ? "b" : "f";
      for (uint32_t c = 0; c < xrMM_CLASSES && problem_.empty(); c++) {
        xrMM_Block *head = &lists[c];
        const std::string list = std::string(name) + " list of class " + std::to_string(c);
        uint32_t n = 0;
        for (xrMM_Block *b = head->next; b != head && problem_.empty(); b = b->next) {
          if (b == nullptr) return fail(list + ": a null link");
          // Both neighbours must point back at b, which is checked before b->next is followed.
          if (b->prev == nullptr || b->prev->next != b || b->next == nullptr || b->next->prev != b)
            return fail(list + ": the links around " + hex(b) + " do not agree");
          // A count past MAX_BLOCKS is taken as a loop that never reaches the sentinel.
          if (++n > MAX_BLOCKS) return fail(list + ": does not come back to its sentinel");
          // seen spans all lists, so a block reached from two lists, or twice from one, is
          // reported.
          if (!seen.insert(b).second) return fail(list + ": " + hex(b) + " is in two lists");
          if (b->magic != xrMM_BLOCK_MAGIC) return fail(list + ": " + hex(b) + " has no magic word");
          if (b->size_class != c)
            return fail(list + ": " + hex(b) + " is of class " + std::to_string(b->size_class));
          // Large blocks are exempt from this check; every other block must sit on the list its
          // in_b_list flag names.
          if (c != xrMM_LARGE_CLASS && b->in_b_list != in_b)
            return fail(where(b, c) + " in the " + name + " list says in_b_list=" +
                        std::to_string(b->in_b_list));
          // held_ adds each listed block's bytes before its contents are checked, for the
          // comparison in accounts.
          held_ += b->bytes;
          if (c == 0) normal(b);
          else if (c == xrMM_LARGE_CLASS) large(b);
          else small(b, c, in_b);
        }
      }
    }
    // The totals are compared only after a walk with no problem, since a partial walk would
    // undercount.
    if (!problem_.empty()) return;
    // Live bytes and live object count must match KRT_usedmem and KRT_objects; free headers count
    // toward neither.
    if (bytes_ != KRT_usedmem)
      return fail("the objects hold " + std::to_string(bytes_) + " bytes, KRT_usedmem says " +
                  std::to_string(KRT_usedmem));
    if (objects_ != KRT_objects)
      return fail("the heap holds " + std::to_string(objects_) + " objects, KRT_objects says " +
                  std::to_string(KRT_objects));
    accounts(seen);
  }

 private:
  // Every header found, free or live, in walk order; HeapView sorts it afterwards.
  std::vector<HeapPlace> &places_;
  std::string &problem_;
  uint32_t &objects_;
  uint64_t &bytes_;
  uint64_t held_ = 0;  // bytes of the blocks on the lists

  // Keeps only the first problem, so later calls change nothing; the loops test problem_ to stop
  // early.
  void fail(const std::string &what) {
    if (problem_.empty()) problem_ = what;
  }

  // A header found in a small or normal block: its distance, its flags.
  bool header_ok(xrMM_Block *b, uint32_t c, const KRT_ObjHeader *h) {
    // A header in a small or normal block must carry a distance to its block (a large header has
    // none), and that distance must lead back to the block being walked.
    if (krt::xrHeader::is_large(h)) {
      fail(where(b, c) + ": the header at " + at(b, h) + " has no distance");
      return false;
    }
    if (krt::xrHeader::block_of(h) != b) {
      fail(where(b, c) + ": the distance of the header at " + at(b, h) + " leads to " +
           hex(krt::xrHeader::block_of(h)));
      return false;
    }
    return flags_ok(b, c, h);
  }

  bool flags_ok(xrMM_Block *b, uint32_t c, const KRT_ObjHeader *h) {
    // Free headers are exempt. A live object left with the mark, moved or ambiguous flag fails.
    if (!krt::xrHeader::is_free(h) && (h->info & COLLECTION_ONLY)) {
      fail(where(b, c) + ": the object at " + at(b, h) + " still carries " +
           hex(h->info & COLLECTION_ONLY) + " (mark/moved/ambiguous) outside a collection");
      return false;
    }
    return true;
  }

  // Free places are recorded for lookup but count toward neither the object count nor the byte
  // total.
  void found(const KRT_ObjHeader *h, xrMM_Block *b, uint32_t c, uint32_t size, bool free) {
    places_.push_back({h, b, c, size, free});
    if (free) return;
    objects_++;
    bytes_ += size;
  }

  // A normal block is packed with objects of varying size, and each header's size steps to the
  // next header. Each size must cover at least a header and must stay within the block, or the
  // walk would read outside its objects.
  void normal(xrMM_Block *b) {
    uint8_t *p = bytes(xrMM_getFirstBlockAdr(b));
    uint8_t *const end = xrMM_getLastBlockAdr1(b);
    // The usable span, from first header to last address, must also equal xrMM_BLOCK_USABLE.
    if (b->bytes != xrMM_BLOCK_SIZE || end - p != xrMM_BLOCK_USABLE)
      return fail(where(b, 0) + ": a normal block of " + std::to_string(b->bytes) + " bytes");
    uint32_t free_bytes = 0;
    while (p < end) {
      const KRT_ObjHeader *h = reinterpret_cast<const KRT_ObjHeader *>(p);
      const uint32_t size = krt::xrHeader::size_of(h);
      if (size < sizeof(KRT_ObjHeader))
        return fail(where(b, 0) + ": the header at " + at(b, h) + " does not cover itself (size " +
                    std::to_string(size) + ")");
      if (size > uint32_t(end - p))
        return fail(where(b, 0) + ": the " + std::to_string(size) + " bytes at " + at(b, h) +
                    " pass the end of the block");
      if (!header_ok(b, 0, h)) return;
      const bool free = krt::xrHeader::is_free(h);
      if (free) free_bytes += size;
      found(h, b, 0, size, free);
      p += size;
    }
    // avail must equal the sum of the free pieces found; for example, free pieces of 32 and 96
    // bytes require avail 128.
    if (b->avail != free_bytes)
      return fail(where(b, 0) + ": avail is " + std::to_string(b->avail) + ", the walk finds " +
                  std::to_string(free_bytes) + " bytes free");
  }

  // A small block of class c holds slots of GRAIN*c bytes from its first header up to frontier.
  // Slots past frontier have never been handed out and are not read.
  void small(xrMM_Block *b, uint32_t c, bool in_b) {
    const uint32_t slot = krt::xrHeader::GRAIN * c;
    uint8_t *const first = bytes(xrMM_getFirstBlockAdr(b));
    uint8_t *const end = bytes(b) + xrMM_BLOCK_SIZE;
    if (b->bytes != xrMM_BLOCK_SIZE)
      return fail(where(b, c) + ": a small block of " + std::to_string(b->bytes) + " bytes");
    // frontier must lie inside the block, a whole number of slots past the first.
    if (b->frontier < first || b->frontier > end || (b->frontier - first) % slot != 0)
      return fail(where(b, c) + ": the frontier +" + std::to_string(b->frontier - bytes(b)) +
                  " is not a slot boundary within the block");
    uint32_t used = 0, free_slots = 0;
    for (uint8_t *p = first; p < b->frontier; p += slot) {
      const KRT_ObjHeader *h = reinterpret_cast<const KRT_ObjHeader *>(p);
      if (krt::xrHeader::size_of(h) != slot)
        return fail(where(b, c) + ": the slot at " + at(b, h) + " says size " +
                    std::to_string(krt::xrHeader::size_of(h)));
      if (!header_ok(b, c, h)) return;
      const bool free = krt::xrHeader::is_free(h);
      if (free) free_slots++;
      else used += slot;
      found(h, b, c, slot, free);
    }
    // avail covers both free slots and the room past frontier, so it equals the usable bytes less
    // the live slots.
    if (b->avail != xrMM_BLOCK_USABLE - used)
      return fail(where(b, c) + ": avail is " + std::to_string(b->avail) + ", the walk finds " +
                  std::to_string(used) + " bytes in use");
    // The free list holds exactly the free slots, each once.
    uint32_t listed = 0;
    // Free slots are chained through their td field. Each link must land on a slot boundary below
    // frontier and on a free header.
    for (const KRT_ObjHeader *h = b->free_list; h != nullptr;
         h = reinterpret_cast<const KRT_ObjHeader *>(h->td)) {
      const uint8_t *p = bytes(h);
      if (p < first || p >= b->frontier || (p - first) % slot != 0)
        return fail(where(b, c) + ": its free list leads to " + hex(h) + ", not a slot below the frontier");
      if (!krt::xrHeader::is_free(h)) return fail(where(b, c) + ": its free list holds the object at " + at(b, h));
      // Capping the count at free_slots also ends the chain walk if the chain loops.
      if (++listed > free_slots)
        return fail(where(b, c) + ": its free list is longer than its " + std::to_string(free_slots) +
                    " free slots (or loops)");
    }
    if (listed != free_slots)
      return fail(where(b, c) + ": " + std::to_string(free_slots) + " free slots, " +
                  std::to_string(listed) + " on its free list");
    // A block has room when its free list is non-empty or one more slot fits before its end. A
    // block with room must be on the f list, a full one on the b list.
    const bool room = b->free_list != nullptr || b->frontier + slot <= end;
    if (room == in_b)
      return fail(where(b, c) + (in_b ? " has room but is in the b list" : " is full but in the f list"));
  }

  // KRT_busymem counts the blocks on the lists and the local heaps' blocks;
  // every byte the core maps is in a block on a list, in a spare block or in
  // the rest of the chunk mapped last.
  void accounts(const std::unordered_set<const xrMM_Block *> &listed) {
    if (KRT_busymem != held_ + KRT_busylheap)
      return fail("KRT_busymem says " + std::to_string(KRT_busymem) + ", the blocks on the lists hold " +
                  std::to_string(held_) + " bytes and the local heaps " + std::to_string(KRT_busylheap));
    // holdings reports the bytes the core has mapped, its chain of spare blocks and the unused
    // rest of the last chunk.
    const krt::xrMM::Holdings core = krt::xrMM::holdings();
    uint64_t spare = 0;
    uint32_t n = 0;
    for (const xrMM_Block *b = core.spare; b != nullptr; b = b->next) {
      if (++n > MAX_BLOCKS) return fail("the spare blocks do not end (a loop)");
      if (listed.count(b) != 0) return fail("the spare block " + hex(b) + " is on a list too");
      // Listed blocks are required to carry the magic word and spare ones to lack it, so the two
      // kinds stay apart.
      if (b->magic == xrMM_BLOCK_MAGIC) return fail("the spare block " + hex(b) + " has the magic word");
      spare += xrMM_BLOCK_SIZE;
    }
    // Each spare block counts a full xrMM_BLOCK_SIZE, so the three parts must add up exactly to
    // what was mapped.
    if (core.mapped != held_ + spare + core.chunk_rest)
      return fail("the core maps " + std::to_string(core.mapped) + " bytes; blocks on the lists hold " +
                  std::to_string(held_) + ", spare blocks " + std::to_string(spare) +
                  ", the rest of the last chunk " + std::to_string(core.chunk_rest));
  }

  // A large block holds one object whose header has no distance; its size lives in the block's
  // avail. That size must exceed what a normal block can hold and must fit after the block header.
  void large(xrMM_Block *b) {
    const KRT_ObjHeader *h = xrMM_getFirstBlockAdr(b);
    if (!krt::xrHeader::is_large(h))
      return fail(where(b, xrMM_LARGE_CLASS) + ": its object's header has a distance");
    if (xrMM_getLargeObjBlock(h) != b)
      return fail(where(b, xrMM_LARGE_CLASS) + ": its object leads to block " + hex(xrMM_getLargeObjBlock(h)));
    if (b->avail <= xrMM_BLOCK_USABLE || sizeof(xrMM_Block) + b->avail > b->bytes)
      return fail(where(b, xrMM_LARGE_CLASS) + ": an object of " + std::to_string(b->avail) +
                  " bytes in a block of " + std::to_string(b->bytes));
    if (krt::xrHeader::is_free(h)) return fail(where(b, xrMM_LARGE_CLASS) + ": its object is free");
    if (!flags_ok(b, xrMM_LARGE_CLASS, h)) return;
    found(h, b, xrMM_LARGE_CLASS, b->avail, false);
  }
};

}  // namespace

// The walk runs once, at construction; places are then sorted by header address so find can
// binary-search them.
HeapView::HeapView() {
  Walk(places_, problem_, objects_, bytes_).run();
  std::sort(places_.begin(), places_.end(),
            [](const HeapPlace &a, const HeapPlace &b) { return a.header < b.header; });
}

const HeapPlace *HeapView::find(const void *data) const {
  // data is the first byte after the object's header, so the header sits one KRT_ObjHeader
  // earlier.
  const KRT_ObjHeader *h = static_cast<const KRT_ObjHeader *>(data) - 1;
  auto it = std::lower_bound(places_.begin(), places_.end(), h,
                             [](const HeapPlace &p, const KRT_ObjHeader *x) { return p.header < x; });
  // Only an exact header match counts, so an address inside an object yields null.
  return it != places_.end() && it->header == h ? &*it : nullptr;
}

bool HeapView::allocated(const void *data) const {
  const HeapPlace *p = find(data);
  return p != nullptr && !p->free;
}

// An empty string means the heap passed every check.
std::string check_heap() { return HeapView().problem(); }

std::string collect_and_check() {
  // A collection runs first, so the check also covers flags and counters as the collection left
  // them.
  KRT_COLLECTOR_PROC();
  return check_heap();
}

uint32_t heap_object_bytes(const void *data) {
  const KRT_ObjHeader *h = static_cast<const KRT_ObjHeader *>(data) - 1;
  // Reads the header directly, without a heap walk: a large object's size is in its block's avail,
  // and any other size is in its header.
  return krt::xrHeader::is_large(h) ? xrMM_getLargeObjBlock(h)->avail : krt::xrHeader::size_of(h);
}

bool heap_holds(const void *data) { return HeapView().allocated(data); }

HeapPlace heap_place(const void *data) {
  HeapView view;
  const HeapPlace *p = view.find(data);
  // A missing or free place adds a failure to the running test without stopping it; the returned
  // place has null pointers and free set.
  if (p == nullptr || p->free) {
    ADD_FAILURE() << "no object at " << data;
    return {nullptr, nullptr, 0, 0, true};
  }
  return *p;
}
