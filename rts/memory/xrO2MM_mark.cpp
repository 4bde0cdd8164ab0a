// Marking and sweeping. Marking follows the pointer-layout scripts with one
// queue per type descriptor, threaded through the type words of the objects
// waiting to be scanned, so it needs no memory of its own. Sweeping reclaims
// every object neither marked nor kept, block by block, merges free runs of
// normal blocks and gives empty blocks back.
#include <type_traits>

#include "xrChecked.h"
#include "xrMM.h"
#include "xrO2MM.h"
#include "xrScript.h"
#include "i386/krtCpu.h"

namespace krt::xrO2MM {

namespace {
KRT_TD *marked = nullptr;  // descriptors with objects waiting, linked through gc_next
KRT_TD *tail = nullptr;
uint32_t weight = 0;       // what countingClosure adds up
}  // namespace

// A collection that was left by a raise must not meet its leftovers.
void empty_queue() { marked = tail = nullptr; }

namespace {

// Marks the object *slot points to and queues it for scanning, once.
// `null_td` is krt_td_null, which the marking loop keeps at hand; NONNULL
// says that the caller has seen *slot hold a pointer.
template <bool NONNULL = false>
__attribute__((always_inline)) inline void append(void **slot, const KRT_TD *null_td) {
  void *p = *slot;
  if (!NONNULL && p == nullptr) return;
  KRT_ObjHeader *h = header_of(p);
  uint32_t info = h->info;
  if (info & (KRT_OBJ_MOVED | NOT_QUEUED)) {
    if (!(info & KRT_OBJ_MOVED)) return;
    h = reinterpret_cast<KRT_ObjHeader *>(h->td);  // redirect to the new copy
    *slot = h + 1;
    info = h->info;
    if (info & NOT_QUEUED) return;
  }
  h->info = info | KRT_OBJ_MARK;
  KRT_TD *td = h->td;
  if (td->magic != KRT_TD_MAGIC) krt::assertion_failed(krt::Assertion::KRT_ASSERT_MARK_DESCRIPTOR);
  if (td == null_td) return;  // live, but holds nothing to scan
  if (td->gc_first == nullptr) {
    if (marked == nullptr) marked = td;
    else tail->gc_next = td;
    tail = td;
    td->gc_next = nullptr;
    td->gc_first = h;
  } else {
    static_cast<KRT_ObjHeader *>(td->gc_last)->td = reinterpret_cast<KRT_TD *>(h);
  }
  td->gc_last = h;
  h->td = nullptr;
}

bool can_prefetch() { return (krt::cpu_features() & bit_SSE) != 0; }

// The checked mode's marker also knows the object being scanned, to name
// it when a pointer found there is neither NIL nor an object; the others
// carry nothing of that.
struct Unchecked {};
struct Owner {
  const KRT_ObjHeader *owner = nullptr;
  const KRT_TD *owner_td = nullptr;
};

// What one closure works with, in its own frame rather than in statics, so
// that the loop reaches it without the global offset table. Pointers found
// while scanning wait in a short ring, their headers prefetched, and are
// appended a few pointers later: the header is then usually in the cache
// when append reads it. The prefetch instruction came with SSE; processors
// without it append at once. The checked mode's (CHECKED) asks of each
// pointer whether it is NIL or an object before marking follows it.
template <bool PREFETCH, bool CHECKED = false>
struct Marker : std::conditional_t<CHECKED, Owner, Unchecked> {
  static constexpr uint32_t AHEAD = 8;
  const KRT_TD *null_td;
  uint32_t at;
  void **ahead[AHEAD];

  Marker() : null_td(krt_td_null), at(0), ahead{} {}

  __attribute__((always_inline)) void found(void **slot) {
    if constexpr (CHECKED) check_marked(slot, this->owner, this->owner_td);
    if (!PREFETCH) return append(slot, null_td);
    void *p = *slot;
    if (p == nullptr) return;
    asm("prefetcht0 %0" : : "m"(*header_of(p)));
    void **due = ahead[at];
    ahead[at] = slot;
    at = (at + 1) % AHEAD;
    if (due != nullptr) append<true>(due, null_td);
  }

  // Appends what waits in the ring; false when nothing did.
  bool flush() {
    bool any = false;
    for (void **&slot : ahead) {
      if (slot == nullptr) continue;
      void **due = slot;
      slot = nullptr;
      append<true>(due, null_td);
      any = true;
    }
    return any;
  }
};

template <class M>
void scan_nested(M &m, uint8_t *base, const uint32_t *script);

// One record; nested records are scanned out of line. Script positions
// count from the word before the record.
template <class M>
__attribute__((always_inline)) inline void scan_record(M &m, uint8_t *base, const uint32_t *script) {
  xrScript::each_place(
      reinterpret_cast<uint32_t>(base) - 4, script, krt::Assertion::KRT_ASSERT_SCRIPT_RECORD,
      krt::Assertion::KRT_ASSERT_SCRIPT_ARRAY, [&m](void **slot) { m.found(slot); },
      [&m](KRT_TD *td, uint8_t *r) { scan_nested(m, r, td->offsets); }, [](const xrScript::Item &) {});
}

template <class M>
__attribute__((noinline)) void scan_nested(M &m, uint8_t *base, const uint32_t *script) {
  scan_record(m, base, script);
}

// Most records hold one or two pointers and nothing else to trace. For an
// object that is exactly one such record the marker takes the pointers from
// places worked out once per chain instead of stepping through the script.
struct Shortcut {
  uint32_t size;           // the object's size field; 1, which none has, when there is no shortcut
  uint32_t first, second;  // the pointers' byte offsets from the header; second 0 when there is one
};

Shortcut shortcut_of(const KRT_TD *td) {
  const Shortcut none{1, 0, 0};
  // A size field of total_of(size) then means one record and no second:
  // the data is less than twice the record.
  if (td->size < 8 || td->size > xrMM::NORMAL_MAX) return none;
  const uint32_t *s = td->offsets;
  if (s[0] <= KRT_TAG_REC) return none;
  // A script position counts from the word before the record.
  if (s[1] == KRT_TAG_END) return {xrMM::total_of(td->size), s[0] + 4, 0};
  if (s[1] > KRT_TAG_REC && s[2] == KRT_TAG_END) return {xrMM::total_of(td->size), s[0] + 4, s[1] + 4};
  return none;
}

inline void **slot_at(KRT_ObjHeader *h, uint32_t offset) {
  return reinterpret_cast<void **>(bytes_of(h) + offset);
}

// Scans the queued objects, descriptor by descriptor, until none waits.
// Every element of an object is scanned: an ordinary record is an array of
// one. A descriptor's size and script are read once for its whole chain.
template <bool PREFETCH, bool COUNTING, bool CHECKED = false>
void closure() {
  Marker<PREFETCH, CHECKED> m;
  do {
    while (marked != nullptr) {
      KRT_TD *const td = marked;
      const uint32_t size = td->size;
      const uint32_t *const script = td->offsets;
      const Shortcut cut = shortcut_of(td);
      KRT_ObjHeader *h = static_cast<KRT_ObjHeader *>(td->gc_first);
      while (h != nullptr) {
        if (COUNTING) weight += size_of(h);
        if constexpr (CHECKED) m.owner = h, m.owner_td = td;
        if (size_of(h) == cut.size) {
          m.found(slot_at(h, cut.first));
          if (cut.second != 0) m.found(slot_at(h, cut.second));
        } else if (size != 0) {
          // Most of the others hold one record too: no division for them.
          const uint32_t data = object_size(h) - sizeof(KRT_ObjHeader);
          uint8_t *element = reinterpret_cast<uint8_t *>(h + 1);
          if (data < size) {
          } else if (data < 2 * size) {
            scan_record(m, element, script);
          } else {
            for (uint32_t n = data / size; n != 0; n--, element += size) scan_record(m, element, script);
          }
        }
        // Read after the scan, which may have queued one behind the last.
        KRT_ObjHeader *next = reinterpret_cast<KRT_ObjHeader *>(h->td);
        h->td = td;
        h = next;
      }
      td->gc_first = nullptr;
      marked = td->gc_next;
    }
  } while (PREFETCH && m.flush());
}

}  // namespace

void AppendObject(void **slot) { append(slot, krt_td_null); }

void ScanRecord(uint8_t *base, const uint32_t *script) {
  Marker<false> m;
  scan_nested(m, base, script);
}

// The checked mode marks without the ring: each pointer is checked as it is
// found.
void Closure() {
  if (checked::on) closure<false, false, true>();
  else if (can_prefetch()) closure<true, false>();
  else closure<false, false>();
}

// Without the ring: the anchor trace weighs one root at a time, rarely.
uint32_t countingClosure() {
  weight = 0;
  closure<false, true>();
  return weight;
}

// Keeps the objects of pending finalisers alive; the nodes whose objects
// nothing else reached are unlinked and returned, oldest registration first.
FinalNode *MarkDestructors() {
  FinalNode *due = nullptr, *prev = nullptr;
  for (FinalNode *node = destruct; node != nullptr;) {
    FinalNode *next = node->next;
    header_of(node)->info |= KRT_OBJ_MARK;
    KRT_ObjHeader *obj = header_of(node->obj);
    if (obj->info & (KRT_OBJ_KEEP | KRT_OBJ_STORAGE))
      krt::assertion_failed(krt::Assertion::KRT_ASSERT_MARK_KEPT_FINALISED);
    if (obj->info & KRT_OBJ_MARK) {
      prev = node;
    } else {
      if (prev == nullptr) destruct = next;
      else prev->next = next;
      node->next = due;
      due = node;
      AppendObject(&node->obj);
    }
    node = next;
  }
  return due;
}

// ---- Sweeping ----

namespace {

// What a live object keeps of its flags after a sweep: it loses its marks,
// but before defragmentation `ambiguous` stays, as the compaction reads it.
template <bool DEFRAG>
constexpr uint32_t KEPT = DEFRAG ? ~KRT_OBJ_MARK : ~(KRT_OBJ_MARK | KRT_OBJ_AMBIGUOUS);

// A live object loses its marks (KEPT); before defragmentation the block
// learns whether it holds an object that must not move.
inline void keep_alive(KRT_ObjHeader *h, xrMM_Block *b, bool defrag) {
  if (defrag) {
    h->info &= KEPT<true>;
    if (h->info & PINNED) b->unmovable = 1;
  } else {
    h->info &= KEPT<false>;
  }
}

inline void reclaim(uint32_t size) {
  KRT_usedmem -= size;
  KRT_objects -= 1;
}

// A slot that is neither live nor free: reclaimed by this sweep.
constexpr uint32_t TAKEN = LIVE | KRT_OBJ_FREE;

inline uint32_t info_at(const uint8_t *p) { return reinterpret_cast<const KRT_ObjHeader *>(p)->info; }

// The first slot from p on (slots of `slot` bytes up to end) that is not
// dead, or end. Most blocks of a garbage-heavy heap are dead from end to
// end: their headers are read four at a time and nothing is written.
inline uint8_t *skip_dead(uint8_t *p, uint8_t *const end, const uint32_t slot) {
  const uint32_t four = 4 * slot, three = 3 * slot;
  uint8_t *const last = p + uint32_t(end - p) / four * four;
  for (; p != last; p += four)
    if (((info_at(p) | info_at(p + slot) | info_at(p + 2 * slot) | info_at(p + three)) & TAKEN) != 0) break;
  while (p != end && (info_at(p) & TAKEN) == 0) p += slot;
  return p;
}

// Frees the dead slots of block b from `from` up to `to` and pushes them,
// in address order, onto its free list.
inline void link_dead(xrMM_Block *b, uint8_t *from, uint8_t *const to, const uint32_t slot) {
  KRT_ObjHeader *list = b->free_list;
  for (uint8_t *p = from; p != to; p += slot) {
    KRT_ObjHeader *h = reinterpret_cast<KRT_ObjHeader *>(p);
    h->td = reinterpret_cast<KRT_TD *>(list);
    h->info |= KRT_OBJ_FREE;
    list = h;
  }
  b->free_list = list;
}

// A live slot loses its marks (KEPT); before defragmentation `pinned`
// gathers the flags that say whether the block's objects may move.
template <bool DEFRAG>
inline void unmark(uint8_t *p, const uint32_t info, uint32_t &pinned) {
  reinterpret_cast<KRT_ObjHeader *>(p)->info = info & KEPT<DEFRAG>;
  if (DEFRAG) pinned |= info;
}

// Live slots come in long runs as dead ones do: from p on, while four
// slots are all marked, they lose their marks together. A free slot is
// never marked: only a dangling pointer reaches one, and marking then stops
// at its type word, a free-list link and no descriptor. Returns the first
// slot of four that are not all marked, or one of the last three slots, or
// end.
template <bool DEFRAG>
__attribute__((noinline)) uint8_t *unmark_run(uint8_t *p, uint8_t *const end, const uint32_t slot, uint32_t &pinned) {
  constexpr uint32_t CLEAR = KEPT<DEFRAG>;
  const uint32_t four = 4 * slot;
  uint32_t seen = 0;
  while (uint32_t(end - p) >= four) {
    uint8_t *const q = p + 2 * slot;
    const uint32_t all = info_at(p) & info_at(p + slot) & info_at(q) & info_at(q + slot);
    if ((all & KRT_OBJ_MARK) == 0) break;
    reinterpret_cast<KRT_ObjHeader *>(p)->info &= CLEAR;
    reinterpret_cast<KRT_ObjHeader *>(p + slot)->info &= CLEAR;
    reinterpret_cast<KRT_ObjHeader *>(q)->info &= CLEAR;
    reinterpret_cast<KRT_ObjHeader *>(q + slot)->info &= CLEAR;
    if (DEFRAG) seen |= info_at(p) | info_at(p + slot) | info_at(q) | info_at(q + slot);
    p += four;
  }
  pinned |= seen;
  return p;
}

// Reclaims the run of dead slots that starts at p, adding its bytes to
// `dead`; returns the slot after it. Out of line, so that the loop over live
// slots keeps its registers.
__attribute__((noinline)) uint8_t *reclaim_run(xrMM_Block *b, uint8_t *p, uint8_t *const end, const uint32_t slot,
                                                uint32_t &dead) {
  uint8_t *const run_end = skip_dead(p + slot, end, slot);
  dead += uint32_t(run_end - p);
  link_dead(b, p, run_end, slot);
  return run_end;
}

// The slots are swept run by run: a run of dead slots is found by reading
// headers alone and then linked, the lowest address first, in front of the
// free list the block had; live slots lose their marks (before
// defragmentation `ambiguous` stays and the block learns whether it holds
// an object that must not move); free slots stay as they are. A block with
// no live slot goes back to the spare blocks, and when every slot is dead
// its slots are not linked at all: a spare block is laid out anew. Every
// slot, free or not, says the slot's size, so the bytes in use are what the
// slots neither free nor reclaimed cover.
template <bool DEFRAG>
__attribute__((noinline)) void small_scan(xrMM_Block *b, uint32_t c, bool in_b_list) {
  const uint32_t slot = GRAIN * c;
  b->unmovable = 0;
  uint8_t *const first = reinterpret_cast<uint8_t *>(xrMM_getFirstBlockAdr(b));
  uint8_t *const end = b->frontier;
  uint8_t *p = skip_dead(first, end, slot);
  uint32_t dead = uint32_t(p - first), was_free = 0, pinned = 0;  // bytes, bytes, flags seen
  if (p != end) {  // else every slot is dead: nothing to link
    link_dead(b, first, p, slot);
    p = unmark_run<DEFRAG>(p, end, slot, pinned);
  }
  while (p != end) {
    const uint32_t info = info_at(p);
    if ((info & TAKEN) == 0) {
      p = unmark_run<DEFRAG>(reclaim_run(b, p, end, slot, dead), end, slot, pinned);
      continue;
    }
    if (__builtin_expect((info & KRT_OBJ_FREE) != 0, 0)) was_free += slot;
    else unmark<DEFRAG>(p, info, pinned);
    p += slot;
  }
  const uint32_t used = uint32_t(end - first) - was_free - dead;
  KRT_usedmem -= dead;
  KRT_objects -= dead / slot;
  if (used == 0) {
    xrMM_free_block(b);
    return;
  }
  if (DEFRAG && (pinned & PINNED)) b->unmovable = 1;
  b->avail = xrMM_BLOCK_USABLE - used;
  KRT_smallused += used;
  if (in_b_list && b->free_list != nullptr) xrMM_MakeFree(b);
  KRT_smallbusy += xrMM_BLOCK_USABLE;
}

void normal_scan(xrMM_Block *b, bool defrag) {
  b->unmovable = 0;
  b->avail = xrMM_BLOCK_USABLE;
  uint8_t *p = reinterpret_cast<uint8_t *>(xrMM_getFirstBlockAdr(b));
  uint8_t *const end = p + xrMM_BLOCK_USABLE;
  KRT_ObjHeader *run = nullptr;  // the free run being gathered
  uint32_t run_size = 0, run_count = 0;
  bool run_was_free = false;
  auto close_run = [&]() {
    if (run != nullptr && (run_count > 1 || !run_was_free)) xrMM_foManager_add(run);
    run = nullptr;
  };
  while (p < end) {
    KRT_ObjHeader *h = reinterpret_cast<KRT_ObjHeader *>(p);
    const uint32_t size = size_of(h);
    XRO2MM_INVARIANT(size != 0);  // every object and free run covers its header
    if (size == 0) break;
    const bool was_free = (h->info & KRT_OBJ_FREE) != 0;
    if (!was_free) {
      if (h->info & LIVE) {
        keep_alive(h, b, defrag);
        b->avail -= size;
        KRT_normalused += size;
        close_run();
        p += size;
        continue;
      }
      reclaim(size);
      stamp_free(h, size);
    }
    if (run == nullptr) {
      run = h;
      run_size = size;
      run_count = 1;
      run_was_free = was_free;
    } else {
      if (run_count == 1 && run_was_free) xrMM_foManager_del(run);
      if (was_free) xrMM_foManager_del(h);
      run_count++;
      run_size += size;
      if (run_size == xrMM_BLOCK_USABLE) {
        xrMM_free_block(b);
        return;
      }
      stamp_free(run, run_size);
    }
    p += size;
  }
  // A block that was entirely one free run before the sweep goes back too,
  // or an unused block would stay with the heap for good.
  if (run != nullptr && run_count == 1 && run_size == xrMM_BLOCK_USABLE) {
    if (run_was_free) xrMM_foManager_del(run);
    xrMM_free_block(b);
    return;
  }
  close_run();
  KRT_normalbusy += xrMM_BLOCK_SIZE;
}

void large_scan(xrMM_Block *b) {
  KRT_ObjHeader *h = xrMM_getFirstBlockAdr(b);
  if (h->td->magic != KRT_TD_MAGIC) krt::assertion_failed(krt::Assertion::KRT_ASSERT_LARGE_DESCRIPTOR);
  if (h->info & LIVE) {
    h->info &= ~(KRT_OBJ_MARK | KRT_OBJ_AMBIGUOUS);
    KRT_largebusy += b->avail;
  } else {
    reclaim(b->avail);
    xrMM_free_block(b);
  }
}

}  // namespace

void Sweep(xrMM_Block *lists, bool in_b_list, bool defrag) {
  for (uint32_t c = 0; c < xrMM_CLASSES; c++) {
    xrMM_Block *head = &lists[c];
    for (xrMM_Block *b = head->next; b != head;) {
      xrMM_Block *next = b->next;  // the scan may give the block back
      if (c == 0) normal_scan(b, defrag);
      else if (c == xrMM_LARGE_CLASS) large_scan(b);
      else if (defrag) small_scan<true>(b, c, in_b_list);
      else small_scan<false>(b, c, in_b_list);
      b = next;
    }
  }
}

}  // namespace krt::xrO2MM
