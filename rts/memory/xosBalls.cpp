// A reserved range of address space handed out as page-protected blocks:
// the range is mapped without access once, and single blocks are opened and
// closed by changing their protection. Block addresses are the caller's
// business (multiples of the block size from the start of the range).
#include <sys/mman.h>

#include "krt_memory.h"

namespace {
uint32_t bSize = 0;         // bytes per block
void *heapBase = nullptr;   // start of the reserved range, NIL when none
uint32_t numBlocks = 0;     // blocks in the range
}  // namespace

extern "C" {

void *KRT_initBalls(uint32_t n, uint32_t s) {
  bSize = s;
  numBlocks = n;
  heapBase = nullptr;
  // A range that does not fit in 32 bits cannot be reserved; a wrapped
  // product would silently reserve a smaller one.
  const uint64_t bytes = uint64_t(n) * s;
  if (bytes > 0xFFFFFFFFu) return nullptr;
  void *base = mmap(nullptr, size_t(bytes), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base != MAP_FAILED) heapBase = base;
  return heapBase;
}

// mprotect failures are ignored: a bad address is the caller's bug and the
// block then simply stays as it was.
void *KRT_allocBlock(void *address) {
  mprotect(address, bSize, PROT_READ | PROT_WRITE);
  return address;
}

void KRT_freeBlock(void *address) { mprotect(address, bSize, PROT_NONE); }

// Without a range there is nothing to give back: unmapping from NIL would hit
// whatever lies at the bottom of the address space. The range is forgotten,
// so a second call cannot unmap what has been mapped there since.
void KRT_freeAll(void) {
  if (heapBase == nullptr) return;
  munmap(heapBase, size_t(bSize) * numBlocks);
  heapBase = nullptr;
}

}  // extern "C"
