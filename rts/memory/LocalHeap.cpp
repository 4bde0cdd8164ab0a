// Local heaps: groups of allocations that a program frees piece by piece or
// drops all at once. Pieces are carved downwards from the top of the current
// block's free space; a freed piece of up to 127 words waits on the free list
// of its exact size; pieces above a block's space come from Storage. Blocks
// count against the object heap's limit, and when none can be had the
// collector runs, the second time with defragmentation, before giving up.
//
// Invariants: `used` and KRT_usedlheap count exactly the words of the pieces
// of up to LocalHeap_SPACE words that are handed out; a block is counted in
// KRT_busymem and KRT_busylheap while the heap holds it.
#include "krt_heap.h"
#include "krt_iso.h"
#include "krt_memory.h"
#include "xrMM.h"

namespace {

constexpr uint32_t MAX_LISTED = LocalHeap_LISTS - 1;  // largest piece kept on a free list
constexpr uint32_t HEAD = 2;                          // header words of a block or large piece

bool initialised = false;

inline uint32_t *space(uint32_t *block) { return block + HEAD; }
inline uint32_t *&next_of(uint32_t *block) { return reinterpret_cast<uint32_t *&>(block[0]); }
inline void *&link_of(void *piece) { return *static_cast<void **>(piece); }

// Words for a request of `size` bytes, rounded up without overflowing near
// 2^32; 0 bytes take one word, so that every piece has room for its
// free-list link and no two pieces share an address.
inline uint32_t words(uint32_t size) { return size == 0 ? 1 : (size >> 2) + ((size & 3) != 0); }

// Whether a request of `size` bytes is one of 1 to 127 words that the free
// lists keep, with its word count in *n; 0 bytes (one word too) is left to
// the general path, so that one comparison decides.
inline bool listed_size(uint32_t size, uint32_t *n) {
  *n = (size + 3) >> 2;
  return size - 1 < 4 * MAX_LISTED;
}

// KRT_usedlheap under its hidden name (xrMM.h), which a position-independent
// program reaches without the global offset table; no function here uses
// the public one.
void count(LocalHeap_Heap heap, uint32_t n, bool taken) {
  if (taken) {
    heap->used += n;
    krt::xrMM::usedlheap += 4 * n;
  } else {
    heap->used -= n;
    krt::xrMM::usedlheap -= 4 * n;
  }
}

// One collection, only with automatic collection; the heap lock is released
// around it so that the collector may take blocks itself.
void Collect0() {
  if (!xrMM_GCAUTO || xrMM_COLLECTOR == nullptr) return;
  xrMM_HeapUnlock();
  krt::xrMM::cause = krt::xrMM::LOCAL_HEAP;
  xrMM_COLLECTOR();
  krt::xrMM::cause = krt::xrMM::EXPLICIT;
  xrMM_HeapLock();
}

uint32_t *allocBlock() {
  xrMM_HeapLock();
  uint32_t *block = nullptr;
  for (int attempt = 1;; attempt++) {
    if (KRT_busymem <= KRT_maxmem && KRT_maxmem - KRT_busymem >= LocalHeap_BLOCK_BYTES) {
      block = static_cast<uint32_t *>(xrBlockManager_alloc());
      if (block != nullptr) {
        KRT_busymem += LocalHeap_BLOCK_BYTES;
        KRT_busylheap += LocalHeap_BLOCK_BYTES;
        break;
      }
    }
    if (attempt == 3) break;
    xrMM_DoDefrag = attempt == 2;
    Collect0();
  }
  xrMM_HeapUnlock();
  return block;
}

void freeBlock(uint32_t *block) {
  KRT_busymem -= LocalHeap_BLOCK_BYTES;
  KRT_busylheap -= LocalHeap_BLOCK_BYTES;
  xrBlockManager_free(block);
}

// A free piece of more than n words, the smallest first, split: its first n
// words are handed out and the rest goes to the front of its size's list.
void *take_split(LocalHeap_Heap heap, uint32_t n) {
  for (uint32_t i = n + 1; i <= MAX_LISTED; i++) {
    void *piece = heap->free_lists[i];
    if (piece == nullptr) continue;
    heap->free_lists[i] = link_of(piece);
    void *left = static_cast<uint32_t *>(piece) + n;
    link_of(left) = heap->free_lists[i - n];
    heap->free_lists[i - n] = left;
    heap->split = 1;
    return piece;
  }
  return nullptr;
}

// The current block is too full for n words: a new block becomes current
// and the piece is cut from it; what the old block had left stays unused
// until the heap is emptied.
void *take_new_block(LocalHeap_Heap heap, uint32_t n) {
  uint32_t *block = allocBlock();
  if (block == nullptr) return nullptr;
  next_of(block) = heap->block;
  block[1] = LocalHeap_SPACE;
  heap->block = block;
  heap->rest = LocalHeap_SPACE - n;
  heap->split = 0;
  return space(block) + heap->rest;
}

void *allocate_large(LocalHeap_Heap heap, uint32_t n) {
  const uint64_t bytes = uint64_t(n) * 4 + 4 * HEAD;
  if (bytes > 0xFFFFFFFFu) return nullptr;
  void *storage;
  Storage_ALLOCATE(&storage, uint32_t(bytes));
  if (storage == nullptr) return nullptr;
  uint32_t *piece = static_cast<uint32_t *>(storage);
  next_of(piece) = heap->large;
  piece[1] = n;
  heap->large = piece;
  return piece + HEAD;
}

// Every way to a piece: a free one of the same size, the current block, a
// large piece, a split or a new block.
__attribute__((noinline)) void allocate(LocalHeap_Heap heap, void **p, uint32_t size) {
  *p = nullptr;
  if (heap == nullptr) return;
  const uint32_t n = words(size);
  void *piece = nullptr;
  if (n <= MAX_LISTED && heap->free_lists[n] != nullptr) {
    piece = heap->free_lists[n];
    heap->free_lists[n] = link_of(piece);
  } else if (n <= heap->rest) {
    heap->rest -= n;
    piece = space(heap->block) + heap->rest;
  } else if (n > LocalHeap_SPACE) {
    *p = allocate_large(heap, n);
    return;  // not counted in used: DEALLOCATE does not count it either
  } else if (n <= MAX_LISTED && heap->split) {
    piece = take_split(heap, n);
    if (piece == nullptr) piece = take_new_block(heap, n);
    if (piece == nullptr) piece = take_split(heap, n);
  } else {
    piece = take_new_block(heap, n);
    if (piece == nullptr && n <= MAX_LISTED) piece = take_split(heap, n);
  }
  if (piece == nullptr) return;
  count(heap, n, true);
  *p = piece;
}

// Pieces above a block's space stay on the large chain until the heap is
// emptied; ALLOCATE never counted them, so nothing is subtracted for them.
__attribute__((noinline)) void deallocate(LocalHeap_Heap heap, void **p, uint32_t size) {
  if (heap == nullptr || *p == nullptr) return;
  void *piece = *p;
  const uint32_t n = words(size);
  if (n <= MAX_LISTED) {
    link_of(piece) = heap->free_lists[n];
    heap->free_lists[n] = piece;
  }
  if (n <= LocalHeap_SPACE) count(heap, n, false);
  *p = nullptr;
}

}  // namespace

extern "C" {

void LocalHeap_BEGIN(void) {
  if (initialised) return;
  initialised = true;
  xrMM_BEGIN();
  xrBlockManager_BEGIN();
  Storage_BEGIN();
}

// When no record or no block can be had, *heap is NIL and nothing is counted.
void LocalHeap_Create(LocalHeap_Heap *heap) {
  void *record;
  Storage_ALLOCATE(&record, sizeof(LocalHeap_Rec));
  *heap = nullptr;
  if (record == nullptr) return;
  LocalHeap_Heap h = static_cast<LocalHeap_Heap>(record);
  uint32_t *block = allocBlock();
  if (block == nullptr) {
    Storage_DEALLOCATE(&record, sizeof(LocalHeap_Rec));
    return;
  }
  for (void *&list : h->free_lists) list = nullptr;
  next_of(block) = nullptr;
  block[1] = LocalHeap_SPACE;
  h->block = block;
  h->rest = LocalHeap_SPACE;
  h->used = 0;
  h->split = 0;
  h->split_pad[0] = h->split_pad[1] = h->split_pad[2] = 0;
  h->large = nullptr;
  *heap = h;
}

// A piece of the same size given back before is the common case: it is
// taken here (XRMM_FAST_ENTRY), and every other case in allocate.
XRMM_FAST_ENTRY void LocalHeap_ALLOCATE(LocalHeap_Heap heap, void **p, uint32_t size) {
  uint32_t n;
  void *piece;
  if (heap != nullptr && listed_size(size, &n) && (piece = heap->free_lists[n]) != nullptr) {
    heap->free_lists[n] = link_of(piece);
    count(heap, n, true);
    *p = piece;
    return;
  }
  allocate(heap, p, size);
}

// A piece that a free list keeps is the common case, here; every other
// case in deallocate.
XRMM_FAST_ENTRY void LocalHeap_DEALLOCATE(LocalHeap_Heap heap, void **p, uint32_t size) {
  void *piece;
  uint32_t n;
  if (heap != nullptr && (piece = *p) != nullptr && listed_size(size, &n)) {
    link_of(piece) = heap->free_lists[n];
    heap->free_lists[n] = piece;
    count(heap, n, false);
    *p = nullptr;
    return;
  }
  deallocate(heap, p, size);
}

void LocalHeap_DEALLOCATE_ALL(LocalHeap_Heap heap) {
  if (heap == nullptr) return;
  for (uint32_t *b = next_of(heap->block); b != nullptr;) {
    uint32_t *older = next_of(b);
    freeBlock(b);
    b = older;
  }
  next_of(heap->block) = nullptr;
  heap->rest = heap->block[1];
  for (uint32_t *piece = heap->large; piece != nullptr;) {
    uint32_t *next = next_of(piece);
    void *storage = piece;
    Storage_DEALLOCATE(&storage, piece[1] * 4 + 4 * HEAD);
    piece = next;
  }
  heap->large = nullptr;
  for (void *&list : heap->free_lists) list = nullptr;
  krt::xrMM::usedlheap -= 4 * heap->used;
  heap->used = 0;
  heap->split = 0;
}

// The caller's variable still holds the address of the freed record.
void LocalHeap_Destroy(LocalHeap_Heap heap) {
  if (heap == nullptr) return;
  LocalHeap_DEALLOCATE_ALL(heap);
  freeBlock(heap->block);
  void *record = heap;
  Storage_DEALLOCATE(&record, sizeof(LocalHeap_Rec));
}

}  // extern "C"
