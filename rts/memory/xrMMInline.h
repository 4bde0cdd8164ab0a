// The common cases of the allocator core (support/xrMM.cpp), inline in its
// callers: a slot from the first block of a small class's f list, an object
// cut from the run set aside for normal objects. Everything else (a budget
// that does not cover the object, an empty f list, no run or too small a
// run, large objects) stays with xrMM_allocate, which these cases never
// contradict: both leave the same blocks, headers, counters and budget.
//
// Nothing can run between the steps of these functions (no collection, no
// other coroutine), so `avail`, the budget and the counters are exact
// whenever a program or the collector reads them.
#pragma once

#include <string.h>

#include "krt_heap.h"
#include "xrObjHeader.h"

namespace krt::xrMM {
// The rest of the run split last: stamped as a free run but kept out of the
// counting tree, so that the next normal objects are cut from it without a
// search. Only the core and a collection (through xrMM_ReturnAllocRun,
// before it sweeps) know of it.
extern KRT_ObjHeader *alloc_run;

// What started the collection under way, for the collector trace. Who calls
// the collector for a reason of its own sets it around the call; any other
// call is the program's own.
enum Cause : uint8_t { EXPLICIT, BUDGET, LIMIT, LOCAL_HEAP };
extern uint8_t cause;
}  // namespace krt::xrMM

namespace krt::xrMMInline {

constexpr uint32_t HEADER = sizeof(KRT_ObjHeader);
constexpr uint32_t SMALL_MAX = xrHeader::GRAIN * xrMM_SMALL_CLASSES;  // header included
constexpr uint32_t NORMAL_MAX = xrMM_BLOCK_USABLE;

// The bytes an object of `size` data bytes takes: header and data, rounded
// up to the grain. Callers bound `size` first, so nothing wraps.
constexpr uint32_t total_of(uint32_t size) {
  return (size + HEADER + xrHeader::GRAIN - 1) & ~(xrHeader::GRAIN - 1);
}

// Whether small block b has no slot of `slot` bytes left: no free slot, and
// no room past the frontier.
inline bool is_full(const xrMM_Block *b, uint32_t slot) {
  return b->free_list == nullptr && b->frontier + slot > xrHeader::bytes_of(b) + xrMM_BLOCK_SIZE;
}

// A slot of `total` bytes from small block b, which has room (the f lists
// hold no other). A block left without room moves to the b list.
inline KRT_ObjHeader *take_slot(xrMM_Block *b, uint32_t total) {
  KRT_ObjHeader *h = b->free_list;
  if (h != nullptr) {
    b->free_list = reinterpret_cast<KRT_ObjHeader *>(h->td);
  } else {
    h = reinterpret_cast<KRT_ObjHeader *>(b->frontier);
    b->frontier += total;
  }
  b->avail -= total;
  xrHeader::stamp_object(h, b, total);
  // The f lists hold only blocks with room; the defragmenter relies on it.
  if (is_full(b, total)) xrMM_MakeBusy(b);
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

// Zeroes the data of a fresh object of `total` bytes: a few words in line,
// more through memset.
inline void zero_data(KRT_ObjHeader *h, uint32_t total) {
  uint32_t *w = reinterpret_cast<uint32_t *>(h + 1);
  if (total > 64) {
    memset(w, 0, total - HEADER);
    return;
  }
  uint32_t *end = reinterpret_cast<uint32_t *>(xrHeader::bytes_of(h) + total);
  do {
    w[0] = 0;
    w[1] = 0;
    w += 2;
    asm("" : "+r"(w));  // a loop of stores, not a call of memset
  } while (w != end);
}

// An object of `size` bytes (1 or more) with a fresh header and a type word
// that the caller sets, counted and paid from the budget, its data zeroed
// when `typed`; none when the case is not a common one, with nothing
// changed.
inline KRT_ObjHeader *common_case(uint32_t size, bool typed) {
  if (size > NORMAL_MAX - HEADER) return nullptr;
  const uint32_t total = total_of(size);
  // A budget that the object would overdraw may start a collection.
  if (total > xrMM_GCTHRESCNT) return nullptr;
  KRT_ObjHeader *h;
  if (total <= SMALL_MAX) {
    xrMM_Block *sentinel = &xrMM_f_blocks[total / xrHeader::GRAIN];
    xrMM_Block *b = sentinel->next;
    if (b == sentinel) return nullptr;
    h = take_slot(b, total);
  } else {
    KRT_ObjHeader *run = xrMM::alloc_run;
    if (run == nullptr || xrHeader::size_of(run) < total) return nullptr;
    xrMM::alloc_run = nullptr;
    h = cut_from(run, xrHeader::block_of(run), total);
  }
  xrMM_GCTHRESCNT -= total;
  if (typed) zero_data(h, total);
  KRT_usedmem += total;
  KRT_objects++;
  return h;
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

// As xrMM_allocate: none when there is no memory.
inline KRT_ObjHeader *allocate(uint32_t size, bool typed) {
  KRT_ObjHeader *h = common_case(size, typed);
  return h != nullptr ? h : uncommon_case(size, typed);
}

}  // namespace krt::xrMMInline
