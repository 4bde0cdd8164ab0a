// The header word of a heap object (`KRT_ObjHeader::info`), written by the
// allocator core and read by the collector. Every field of it is named here
// and nowhere else; the masks are the KRT_OBJ_* values that generated code
// sees.
//
//   bits 21-31  distance from the block descriptor to the header, in 8-byte
//               units; 0 for a large object, alone in a block of its own
//   bit  20     fixed      compaction never moves the object
//   bit  19     ambiguous  a word of a stack points into it
//   bit  18     moved      compaction copied it; `td` holds the copy's header
//   bit  17     free       a free slot or run; a free slot's `td` links the
//                          block's free list, a free run's `td` means nothing
//   bit  16     mark       reached in the current collection
//   bit  15     storage    Modula-2 storage, never collected
//   bit  14     keep       kept alive whether reached or not
//   bits 3-13   size in bytes, header included, a multiple of 8 (small and
//               normal objects; a large object's size is its block's `avail`)
//   bits 0-2    zero
//
// Invariants a walk of a normal block relies on: the objects and free runs
// tile the block's usable area, each header's size covers at least the
// header, and the distance field of each leads back to the block.
#pragma once

#include "krt_heap.h"

namespace krt::xrHeader {

constexpr uint32_t SIZE = KRT_OBJ_SIZE_MASK;
constexpr uint32_t FLAGS = KRT_OBJ_KEEP | KRT_OBJ_STORAGE | KRT_OBJ_MARK | KRT_OBJ_FREE |
                           KRT_OBJ_MOVED | KRT_OBJ_AMBIGUOUS | KRT_OBJ_FIXED;
constexpr uint32_t OFFSET = KRT_OBJ_OFFSET_MASK;
constexpr uint32_t OFFSET_SHIFT = 21;
constexpr uint32_t GRAIN = 8;  // sizes and distances count in these

static_assert(OFFSET == ~0u << OFFSET_SHIFT, "the distance is the top field");
static_assert((SIZE & FLAGS) == 0 && (FLAGS & OFFSET) == 0 && (SIZE & OFFSET) == 0,
              "the fields do not overlap");
static_assert((SIZE | FLAGS | OFFSET) == ~(GRAIN - 1), "every bit but the grain's is a field");
static_assert(SIZE + GRAIN > xrMM_BLOCK_USABLE, "a block's whole area fits the size field");
static_assert((OFFSET >> OFFSET_SHIFT) >= xrMM_BLOCK_SIZE / GRAIN - 1,
              "every place in a block has a distance");

// The live and the reachable: what marking and sweeping ask.
constexpr uint32_t LIVE = KRT_OBJ_KEEP | KRT_OBJ_STORAGE | KRT_OBJ_MARK;
constexpr uint32_t NOT_QUEUED = KRT_OBJ_STORAGE | KRT_OBJ_MARK;
constexpr uint32_t PINNED = KRT_OBJ_KEEP | KRT_OBJ_STORAGE | KRT_OBJ_AMBIGUOUS | KRT_OBJ_FIXED;

inline uint8_t *bytes_of(const void *p) { return (uint8_t *)p; }

inline KRT_ObjHeader *header_of(void *p) { return static_cast<KRT_ObjHeader *>(p) - 1; }
inline uint32_t size_of(const KRT_ObjHeader *h) { return h->info & SIZE; }
inline bool is_large(const KRT_ObjHeader *h) { return (h->info & OFFSET) == 0; }
inline bool is_free(const KRT_ObjHeader *h) { return (h->info & KRT_OBJ_FREE) != 0; }

// h lies a multiple of GRAIN bytes after b, so the distance in grains is
// shifted into place in one step.
inline uint32_t distance_bits(const void *h, const xrMM_Block *b) {
  static_assert(GRAIN == 1 << 3);
  return uint32_t(bytes_of(h) - bytes_of(b)) << (OFFSET_SHIFT - 3);
}

// The block a small or normal object lies in.
inline xrMM_Block *block_of(const KRT_ObjHeader *h) {
  return (xrMM_Block *)(bytes_of(h) - (h->info >> OFFSET_SHIFT) * GRAIN);
}

// A fresh header: an object of `size` bytes at its place in `b`, no flags.
inline void stamp_object(KRT_ObjHeader *h, const xrMM_Block *b, uint32_t size) {
  h->info = distance_bits(h, b) | size;
}

// Kept alive whether reached or not.
inline void set_keep(KRT_ObjHeader *h) { h->info |= KRT_OBJ_KEEP; }

// A large object: distance 0 says it has its block to itself.
inline void stamp_large(KRT_ObjHeader *h) { h->info = 0; }

// A new free run of `size` bytes at its place in `b`.
inline void stamp_free_at(KRT_ObjHeader *h, const xrMM_Block *b, uint32_t size) {
  h->info = distance_bits(h, b) | KRT_OBJ_FREE | size;
}

// Free of `size` bytes: the distance stays, every flag but `free` goes.
// The type word is left to the caller (a free slot links its list there).
inline void stamp_free(KRT_ObjHeader *h, uint32_t size) {
  h->info = (h->info & OFFSET) | KRT_OBJ_FREE | size;
}

// A header that the defragmenter rewrites for a new place: the flags stay.
inline void set_place(KRT_ObjHeader *h, uint32_t size, uint32_t distance) {
  h->info = (h->info & FLAGS) | (distance / GRAIN << OFFSET_SHIFT) | (size & SIZE);
}

}  // namespace krt::xrHeader
