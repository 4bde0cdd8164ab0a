// The conservative scan: every 32-bit word, at every byte address, of the
// stacks and saved register areas of the suspended coroutines is taken for a
// possible pointer. A word that points into the data of a heap object marks
// the object and pins it (`ambiguous`), so the defragmenter never moves it.
// Candidates are checked in sorted batches of 256 against the blocks in
// address order; the batches live on the collector's stack.
#include <initializer_list>

#include "xrAssertions.h"
#include "xrO2MM.h"

namespace krt::xrO2MM {

namespace {

constexpr int BATCH = 256;
constexpr uint32_t ADR_ALIGMENT = 1;

xrMM_Block *chain = nullptr;  // the lowest block; the others follow through addr_next
uint32_t lo = 0, hi = 0;      // candidates lie between these, both included

// Quicksort of addresses, ascending.
void SortPtrs(uint32_t *a, int from, int to) {
  while (from < to) {
    const uint32_t pivot = a[(from + to) / 2];
    int i = from, j = to;
    while (i <= j) {
      while (a[i] < pivot) i++;
      while (a[j] > pivot) j--;
      if (i <= j) {
        const uint32_t t = a[i];
        a[i] = a[j];
        a[j] = t;
        i++;
        j--;
      }
    }
    if (from < j) SortPtrs(a, from, j);
    from = i;
  }
}

// Merges a sorted batch of blocks into the address-ordered chain; each block
// is inserted after the one inserted before it, so a batch costs one pass.
void Sort(uint32_t *batch, int n) {
  xrMM_Block *prev = nullptr;
  xrMM_Block *at = chain;
  for (int i = 0; i < n; i++) {
    xrMM_Block *b = reinterpret_cast<xrMM_Block *>(batch[i]);
    while (at != nullptr && at < b) {
      prev = at;
      at = at->addr_next;
    }
    b->addr_next = at;
    if (prev == nullptr) chain = b;
    else prev->addr_next = b;
    prev = b;
  }
}

void add_batch(uint32_t *batch, int n) {
  if (n == 0) return;
  SortPtrs(batch, 0, n - 1);
  if (batch[0] < lo) lo = batch[0];
  const uint32_t last = reinterpret_cast<uint32_t>(
                            xrMM_getLastBlockAdr1(reinterpret_cast<xrMM_Block *>(batch[n - 1]))) - 1;
  if (last > hi) hi = last;
  Sort(batch, n);
}

void SortBlocks() {
  uint32_t batch[BATCH];
  int n = 0;
  chain = nullptr;
  lo = 0xFFFFFFFF;
  hi = 0;
  for (xrMM_Block *lists : {xrMM_f_blocks, xrMM_b_blocks}) {
    for (int c = 0; c < xrMM_CLASSES; c++) {
      for (xrMM_Block *b = lists[c].next; b != &lists[c]; b = b->next) {
        if (n == BATCH) {
          add_batch(batch, n);
          n = 0;
        }
        batch[n++] = reinterpret_cast<uint32_t>(b);
      }
    }
  }
  add_batch(batch, n);
}

void mark_ambiguous(KRT_ObjHeader *h) {
  void *data = h + 1;
  AppendObject(&data);
  h->info |= KRT_OBJ_AMBIGUOUS;
}

// Checks one batch of candidates against the blocks, both in address order.
void CheckPtrs(uint32_t *cand, int n) {
  if (n == 0) return;
  SortPtrs(cand, 0, n - 1);
  xrMM_Block *b = chain;
  bool first_block = true;
  int i = 0;
  while (b != nullptr && i < n) {
    if (b->magic != xrMM_BLOCK_MAGIC)
      krt::assertion_failed(first_block ? krt::Assertion::KRT_ASSERT_SCAN_FIRST_BLOCK
                                        : krt::Assertion::KRT_ASSERT_SCAN_LATER_BLOCK);
    const uint8_t *start = reinterpret_cast<uint8_t *>(xrMM_getFirstBlockAdr(b) + 1);
    const uint8_t *end = (b->size_class == 0 || b->size_class == xrMM_LARGE_CLASS)
                             ? xrMM_getLastBlockAdr1(b)
                             : b->frontier;
    uint8_t *walk = reinterpret_cast<uint8_t *>(xrMM_getFirstBlockAdr(b));  // last object found
    for (; i < n; i++) {
      const uint8_t *w = reinterpret_cast<const uint8_t *>(cand[i]);
      if (w < start) continue;
      if (w >= end) break;
      KRT_ObjHeader *h;
      if (b->size_class == xrMM_LARGE_CLASS) {
        h = xrMM_getFirstBlockAdr(b);
      } else if (b->size_class != 0) {
        const uint32_t slot = GRAIN * b->size_class;
        while (walk + slot <= w) walk += slot;
        h = reinterpret_cast<KRT_ObjHeader *>(walk);
      } else {
        for (;;) {
          const uint32_t size = size_of(reinterpret_cast<KRT_ObjHeader *>(walk));
          XRO2MM_INVARIANT(size != 0);  // every object and free run covers its header
          if (size == 0 || walk + size > w) break;
          walk += size;
        }
        h = reinterpret_cast<KRT_ObjHeader *>(walk);
      }
      if (!(h->info & KRT_OBJ_FREE) && w >= reinterpret_cast<uint8_t *>(h + 1)) mark_ambiguous(h);
    }
    b = b->addr_next;
    first_block = false;
  }
}

// Reads words that belong to other activations, poisoned red zones
// included, on purpose.
__attribute__((no_sanitize_address)) uint32_t word_at(const uint8_t *x) {
  return uint32_t(x[0]) | uint32_t(x[1]) << 8 | uint32_t(x[2]) << 16 | uint32_t(x[3]) << 24;
}

__attribute__((no_sanitize_address)) void ScanStack(const uint8_t *a, const uint8_t *b) {
  uint32_t cand[BATCH];
  int n = 0;
  if (b < a + 4) return;
  for (const uint8_t *x = a; x <= b - 4; x += ADR_ALIGMENT) {
    const uint32_t w = word_at(x);
    if (w < lo || w > hi) continue;
    cand[n++] = w;
    if (n == BATCH) {
      CheckPtrs(cand, n);
      n = 0;
    }
  }
  CheckPtrs(cand, n);
}

}  // namespace

void MarkStack() {
  SortBlocks();
  if (chain == nullptr) return;
  KRT_Coroutine *self = KRT_GetCurrent();  // the collector: never scanned
  for (KRT_Coroutine *co = self->next; co != nullptr && co != self; co = co->next) {
    const uint8_t *base = static_cast<const uint8_t *>(co->stack_base);
    const uint8_t *end = static_cast<const uint8_t *>(
        co == xrMM_GCInvoker ? xrMM_StackEnd4GC : co->stack_end != nullptr ? co->stack_end
                                                                            : co->stack_base);
    if (end < base) ScanStack(end, base);
    else ScanStack(base, end);
    if (co != xrMM_GCInvoker && co->register_length > 4)
      ScanStack(co->register_area, co->register_area + co->register_length);
  }
}

}  // namespace krt::xrO2MM
