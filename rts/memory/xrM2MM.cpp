// Modula-2 storage on the object heap: blocks the collector never reclaims
// nor scans, freed only here, and the two kinds of dynamic array built on
// them.
#include "krt_heap.h"
#include "krt_rts.h"
#include "xrAssertions.h"
#include "xrMMInline.h"
#include "xrObjHeader.h"

extern "C" {

void KRT_ALLOCATE(void **p, uint32_t size) {
  *p = nullptr;
  if (size == 0) return;
  KRT_TD *const td = krt::xrMM::td_null;
  KRT_ObjHeader *h = krt::xrMMInline::allocate(size, td);
  if (h == nullptr) return;
  h->td = td;
  h->info |= KRT_OBJ_STORAGE;
  *p = h + 1;
}

void KRT_DEALLOCATE(void **p) {
  if (*p == nullptr) return;
  KRT_ObjHeader *h = krt::xrHeader::header_of(*p);
  // A block freed before has no descriptor any more.
  if (krt::xrHeader::is_free(h) || h->td == nullptr || h->td->magic != KRT_TD_MAGIC)
    krt::assertion_failed(krt::Assertion::KRT_ASSERT_FREE_DESCRIPTOR);
  if (!(h->info & KRT_OBJ_STORAGE)) {
    h->info &= ~KRT_OBJ_KEEP;
    *p = nullptr;
    return;
  }
  uint32_t size;
  if (!krt::xrHeader::is_large(h)) {
    size = krt::xrHeader::size_of(h);
    xrMM_dealloc(h);
  } else {
    xrMM_Block *block = xrMM_getLargeObjBlock(h);
    if (block->magic != xrMM_BLOCK_MAGIC) krt::assertion_failed(krt::Assertion::KRT_ASSERT_FREE_LARGE_BLOCK);
    size = block->avail;
    xrMM_free_block(block);
  }
  KRT_usedmem -= size;
  KRT_objects -= 1;
  *p = nullptr;
}

void KRT_DYNALLOCATE(void **p, uint32_t elem_size, const uint32_t *lengths, uint32_t dims) {
  *p = nullptr;
  void *desc;
  KRT_ALLOCATE(&desc, xrMM_DynarrDescSize(dims));
  if (desc == nullptr) return;
  uint32_t total = elem_size;
  KRT_InitDesc(static_cast<uint32_t *>(desc), &total, lengths, dims);
  void **data = static_cast<void **>(desc);
  KRT_ALLOCATE(data, total);
  if (*data == nullptr) {
    KRT_DEALLOCATE(&desc);
    return;
  }
  *p = desc;
}

void KRT_DYNDEALLOCATE(void **p) {
  if (*p == nullptr) return;
  KRT_DEALLOCATE(static_cast<void **>(*p));
  KRT_DEALLOCATE(p);
}

// A nested-table size that no 32-bit block can have. Sizes saturate at it,
// but a zero length still makes its product 0: the levels inside a zero
// length take no room however large they would be.
constexpr uint64_t TOO_BIG = uint64_t(1) << 32;

// The room of `length` parts of `size` bytes each.
static uint64_t saturated_product(uint64_t size, uint32_t length) {
  if (length == 0) return 0;
  if (size >= TOO_BIG) return TOO_BIG;
  const uint64_t product = size * length;  // both below 2^32: no 64-bit overflow
  return product < TOO_BIG ? product : TOO_BIG;
}

// Lays out level `level` at *cursor: its table of pointers to the
// sub-arrays (or, at the last level, the elements), and returns its address.
// Only levels under non-zero lengths are reached, and their room is part of
// the block's size, so the 32-bit arithmetic here cannot wrap.
static uint8_t *get_addr(uint32_t level, uint8_t **cursor, uint32_t e, const uint32_t *lens,
                         uint32_t d) {
  uint8_t *base = *cursor;
  if (level == d - 1) {
    *cursor = base + e * lens[level];
    return base;
  }
  *cursor = base + 4 * lens[level];
  for (uint32_t i = 0; i < lens[level]; i++)
    reinterpret_cast<uint8_t **>(base)[i] = get_addr(level + 1, cursor, e, lens, d);
  return base;
}

void KRT_DYNCALLOCATE(void **p, uint32_t elem_size, const uint32_t *lengths, uint32_t dims) {
  *p = nullptr;
  if (dims == 0) return;
  uint64_t s = saturated_product(elem_size, lengths[dims - 1]);
  for (uint32_t k = dims - 1; k-- > 0;) s = saturated_product(s + 4, lengths[k]);
  if (s >= TOO_BIG) return;
  KRT_ALLOCATE(p, uint32_t(s));
  if (*p == nullptr) return;
  uint8_t *cursor = static_cast<uint8_t *>(*p);
  get_addr(0, &cursor, elem_size, lengths, dims);
}

void KRT_DYNCDEALLOCATE(void **p) {
  if (*p != nullptr) KRT_DEALLOCATE(p);
}

}  // extern "C"
