// Fixed-size blocks for the local heaps, taken from and returned to the
// system allocator.
#include "krt_memory.h"

namespace {
// A local heap needs blocks of at least 16380 bytes and nothing obliges it to
// call init first, so the size starts at one heap block.
uint32_t bSize = 16384;
bool initialised = false;
}  // namespace

extern "C" {

void xrBlockManager_init(uint32_t size) { bSize = size; }

void *xrBlockManager_alloc(void) { return KRT_malloc(bSize); }

void xrBlockManager_free(void *block) { KRT_free(block); }

void xrBlockManager_exit(void) {}

void xrBlockManager_BEGIN(void) {
  if (initialised) return;
  initialised = true;
}

}  // extern "C"
