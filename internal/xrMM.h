// What the allocator core (support/xrMM.cpp) and the run-time's fast path
// (xrMMInline.h) share: the bounds of the three kinds of object, the bytes
// an object takes, the run set aside for normal objects, and the cutting of
// a slot or of an object from a run. The run-time owns the run and the
// cutting (rts/memory/xrMMInline.cpp), inline in its allocation entries;
// the core calls them out of line, only after a refill or on an uncommon
// case, through support/support_uses_rts.h.
#pragma once

#include "krt_heap.h"
#include "xrObjHeader.h"

namespace krt::xrMM {

constexpr uint32_t HEADER = sizeof(KRT_ObjHeader);
constexpr uint32_t SMALL_MAX = xrHeader::GRAIN * xrMM_SMALL_CLASSES;  // header included
constexpr uint32_t NORMAL_MAX = xrMM_BLOCK_USABLE;

// The bytes an object of `size` data bytes takes: header and data, rounded
// up to the grain. Callers bound `size` first, so nothing wraps.
constexpr uint32_t total_of(uint32_t size) {
  return (size + HEADER + xrHeader::GRAIN - 1) & ~(xrHeader::GRAIN - 1);
}

// The rest of the run split last: stamped as a free run but kept out of the
// counting tree, so that the next normal objects are cut from it without a
// search. Only the allocation paths and a collection (through
// xrMM_ReturnAllocRun, before it sweeps) know of it. Hidden, as the names
// below.
extern KRT_ObjHeader *alloc_run __attribute__((visibility("hidden")));

// Hidden names of what the run-time's fast paths (xrMMInline.h, the local
// heap) read and write on every allocation: xrMM_GCTHRESCNT, KRT_usedmem,
// KRT_objects, KRT_usedlheap, xrMM_f_blocks (support/xrMM.cpp) and
// krt_td_null (support/krtCore.cpp).
// A position-independent program reaches a hidden name from its base
// register, the public one only through the global offset table.
// The compiler takes two names for two variables: a function that reaches
// a variable through both must keep a compiler barrier (or a call) between
// the two kinds of access, as the fast path does.
#pragma GCC visibility push(hidden)
extern uint32_t budget;
extern uint32_t usedmem;
extern uint32_t objects;
extern uint32_t usedlheap;
extern xrMM_Block f_blocks[xrMM_CLASSES];
extern KRT_TD *td_null;
#pragma GCC visibility pop

// An allocation entry whose common case neither raises nor collects (which
// look at the frames) keeps that case without a frame of its own, and calls
// its other cases rather than jumping to them: the compiler would copy the
// arguments on every call to make the jump. For GCC; other compilers keep
// the frame.
#if defined(__GNUC__) && !defined(__clang__)
#define XRMM_FAST_ENTRY __attribute__((optimize("omit-frame-pointer", "no-optimize-sibling-calls")))
#else
#define XRMM_FAST_ENTRY
#endif

// A slot of `total` bytes from small block b, which has room; an object of
// `total` bytes from the start of free run `run` in block b, the rest set
// aside (xrMMInline.h has their contracts).
KRT_ObjHeader *take_slot(xrMM_Block *b, uint32_t total);
KRT_ObjHeader *cut_from(KRT_ObjHeader *run, xrMM_Block *b, uint32_t total);

// Whether a collection cycle renews the budget, xrMM_GCTHRESCNT: only while
// the threshold is below the heap limit (the cycle, xrO2MM_cycle.cpp). The
// core starts a collection for the budget only then; a budget that no cycle
// renews would stay spent and start one at every allocation.
inline bool budget_renewed() { return KRT_threshold < KRT_maxmem; }

// What the core holds from the system besides the blocks on its lists, for
// the heap checker of the tests: every byte it maps is in a block on a list,
// in a spare block, or in the unused rest of the chunk mapped last.
struct Holdings {
  uint32_t mapped;          // bytes mapped: chunks and large blocks
  const xrMM_Block *spare;  // given-back blocks of 16384 bytes, linked through next
  uint32_t chunk_rest;      // bytes of the last chunk that no block took yet
};
Holdings holdings();

// What started the collection under way, for the collector trace. Who calls
// the collector for a reason of its own sets it around the call; any other
// call is the program's own. The core owns it.
enum Cause : uint8_t { EXPLICIT, BUDGET, LIMIT, LOCAL_HEAP };
extern uint8_t cause;

}  // namespace krt::xrMM
