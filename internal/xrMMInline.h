// The common cases of allocation, inline in the run-time's allocation
// entries (KRT_NEW, KRT_ALLOCATE) and in the defragmenter, which rts owns: a
// slot from the first block of a small class's f list, an object cut from
// the run set aside for normal objects. Everything else (a budget that does
// not cover the object, an empty f list, no run or too small a run, large
// objects) stays with the allocator core, xrMM_allocate (support/xrMM.cpp),
// which these cases never contradict: both leave the same blocks, headers,
// counters and budget. The core cuts its slots and runs with the same code,
// called out of line (xrMM.h).
//
// Nothing can run between the steps of these functions (no collection, no
// other coroutine), so `avail`, the budget and the counters are exact
// whenever a program or the collector reads them.
#pragma once

#include <string.h>

#include "krt_heap.h"
#include "xrMM.h"
#include "xrObjHeader.h"

namespace krt::xrMMInline {

using xrMM::HEADER;
using xrMM::NORMAL_MAX;
using xrMM::SMALL_MAX;
using xrMM::total_of;

// xrMM_MakeBusy, out of line (xrMMInline.cpp): a hidden function, which the
// fast path calls without the procedure linkage table.
void make_busy(xrMM_Block *b);

// Whether `p` lies past the end of block b.
inline bool past_end(const xrMM_Block *b, const uint8_t *p) {
  return uint32_t(p - xrHeader::bytes_of(b)) > xrMM_BLOCK_SIZE;
}

// Whether small block b has no slot of `slot` bytes left: no free slot, and
// no room past the frontier.
inline bool is_full(const xrMM_Block *b, uint32_t slot) {
  return b->free_list == nullptr && past_end(b, b->frontier + slot);
}

// A slot of `total` bytes from small block b, which has room (the f lists
// hold no other). A block left without room moves to the b list (the f
// lists hold only blocks with room; the defragmenter relies on it).
inline KRT_ObjHeader *take_slot(xrMM_Block *b, uint32_t total) {
  KRT_ObjHeader *h = b->free_list;
  if (h != nullptr) {
    KRT_ObjHeader *next = reinterpret_cast<KRT_ObjHeader *>(h->td);
    b->free_list = next;
    if (next == nullptr && past_end(b, b->frontier + total)) [[unlikely]] make_busy(b);
  } else {
    h = reinterpret_cast<KRT_ObjHeader *>(b->frontier);
    b->frontier += total;
    if (past_end(b, b->frontier + total)) [[unlikely]] make_busy(b);
  }
  b->avail -= total;
  xrHeader::stamp_object(h, b, total);
  return h;
}

// An object of `total` bytes from the start of free run `run` in block b;
// what is left of the run becomes the run set aside (the one set aside
// before goes to the counting tree).
inline KRT_ObjHeader *cut_from(KRT_ObjHeader *run, xrMM_Block *b, uint32_t total) {
  const uint32_t run_size = xrHeader::size_of(run);
  if (run_size > total) {
    KRT_ObjHeader *rest = reinterpret_cast<KRT_ObjHeader *>(xrHeader::bytes_of(run) + total);
    xrHeader::stamp_free_at(rest, b, run_size - total);
    if (xrMM::alloc_run != nullptr) xrMM_foManager_add(xrMM::alloc_run);
    xrMM::alloc_run = rest;
  }
  b->avail -= total;
  xrHeader::stamp_object(run, b, total);
  return run;
}

// Zeroes the data of a fresh small object of `total` bytes (SMALL_MAX at
// most): one jump into a run of stores that ends with the object.
inline void zero_small(KRT_ObjHeader *h, uint32_t total) {
  static_assert(SMALL_MAX == 20 * xrHeader::GRAIN);
  uint32_t *end = reinterpret_cast<uint32_t *>(xrHeader::bytes_of(h) + total);
#define XRMM_ZERO_FROM(slot)            \
  case slot:                            \
    end[-2 * (slot - 1)] = 0;           \
    end[-2 * (slot - 1) + 1] = 0;       \
    [[fallthrough]];
  switch (total / xrHeader::GRAIN) {
    XRMM_ZERO_FROM(20) XRMM_ZERO_FROM(19) XRMM_ZERO_FROM(18) XRMM_ZERO_FROM(17)
    XRMM_ZERO_FROM(16) XRMM_ZERO_FROM(15) XRMM_ZERO_FROM(14) XRMM_ZERO_FROM(13)
    XRMM_ZERO_FROM(12) XRMM_ZERO_FROM(11) XRMM_ZERO_FROM(10) XRMM_ZERO_FROM(9)
    XRMM_ZERO_FROM(8) XRMM_ZERO_FROM(7) XRMM_ZERO_FROM(6) XRMM_ZERO_FROM(5)
    XRMM_ZERO_FROM(4) XRMM_ZERO_FROM(3)
    case 2:
      end[-2] = 0;
      end[-1] = 0;
      break;
    default:
      __builtin_unreachable();  // a small object has one word of data at least
  }
#undef XRMM_ZERO_FROM
}

// The common case of a small object, `size` 1 to SMALL_MAX - HEADER bytes:
// a slot from the first block of its class's f list. The object has a fresh
// header and a type word that the caller sets, is counted and paid from the
// budget, and its data is zeroed unless `td` is krt_td_null; none when its
// f list is empty or the budget does not cover it, with nothing changed.
inline KRT_ObjHeader *common_small(uint32_t size, const KRT_TD *td) {
  asm("" ::: "memory");  // the hidden names (xrMM.h) between the barriers only
  const uint32_t total = total_of(size);
  // A budget that the object would overdraw may start a collection.
  if (total > xrMM::budget) return nullptr;
  xrMM_Block *sentinel = &xrMM::f_blocks[total / xrHeader::GRAIN];
  xrMM_Block *b = sentinel->next;
  if (b == sentinel) return nullptr;
  KRT_ObjHeader *h = take_slot(b, total);
  // The budget and krt_td_null are read again rather than kept in
  // registers, which taking the slot needs.
  asm("" ::: "memory");
  xrMM::budget -= total;
  if (td != xrMM::td_null) zero_small(h, total);
  xrMM::usedmem += total;
  xrMM::objects++;
  asm("" ::: "memory");
  return h;
}

// As common_small, for a normal object of SMALL_MAX - HEADER + 1 to
// NORMAL_MAX - HEADER bytes: cut from the run set aside, when there is one
// large enough.
inline KRT_ObjHeader *common_normal(uint32_t size, const KRT_TD *td) {
  asm("" ::: "memory");  // as in common_small
  const uint32_t total = total_of(size);
  if (total > xrMM::budget) return nullptr;
  KRT_ObjHeader *run = xrMM::alloc_run;
  if (run == nullptr || xrHeader::size_of(run) < total) return nullptr;
  xrMM::alloc_run = nullptr;
  KRT_ObjHeader *h = cut_from(run, xrHeader::block_of(run), total);
  asm("" ::: "memory");
  xrMM::budget -= total;
  if (td != xrMM::td_null) memset(h + 1, 0, total - HEADER);
  xrMM::usedmem += total;
  xrMM::objects++;
  asm("" ::: "memory");
  return h;
}

// Whether an object of `size` bytes is small (and not empty), or normal:
// one unsigned comparison each.
inline bool is_small(uint32_t size) { return size - 1 < SMALL_MAX - HEADER; }
inline bool is_normal(uint32_t size) { return size - (SMALL_MAX - HEADER + 1) < NORMAL_MAX - SMALL_MAX; }

// An object of `size` bytes (1 or more) as common_small or common_normal;
// none when the case is not a common one, with nothing changed.
inline KRT_ObjHeader *common_case(uint32_t size, const KRT_TD *td) {
  if (is_small(size)) return common_small(size, td);
  if (is_normal(size)) return common_normal(size, td);
  return nullptr;
}

// Every other case, in a frame of its own: the collection it may start
// scans the stack conservatively, and the slots the common case leaves
// unwritten in its caller's frame would hold whatever deeper calls left
// there before, which could keep dead objects alive.
__attribute__((noinline)) inline KRT_ObjHeader *uncommon_case(uint32_t size, bool typed) {
  KRT_ObjHeader *h;
  xrMM_allocate(&h, size, typed);
  return h;
}

// As xrMM_allocate, typed unless `td` is krt_td_null: none when there is
// no memory.
inline KRT_ObjHeader *allocate(uint32_t size, const KRT_TD *td) {
  KRT_ObjHeader *h = common_case(size, td);
  return h != nullptr ? h : uncommon_case(size, td != xrMM::td_null);
}

}  // namespace krt::xrMMInline
