// The ISO module Storage: the program's general storage, on the system
// allocator. It sits there rather than on the object heap so that what it
// hands out never counts against the heap limit twice (the local heaps count
// their own blocks) and never starts a collection; the collector neither
// scans nor reclaims it.
#include "krt_iso.h"
#include "krt_memory.h"

namespace {
bool initialised = false;
}  // namespace

extern "C" {

void Storage_BEGIN(void) {
  if (initialised) return;
  initialised = true;
}

// A request of 0 bytes still gets storage of its own, so that every
// successful ALLOCATE can be given back.
void Storage_ALLOCATE(void **address, uint32_t size) { *address = KRT_malloc(size == 0 ? 1 : size); }

void Storage_DEALLOCATE(void **address, uint32_t) {
  KRT_free(*address);
  *address = nullptr;
}

}  // extern "C"
