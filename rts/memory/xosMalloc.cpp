// Allocation wrappers over the system allocator, through which the memory
// manager takes and returns storage. Failure is reported only as NIL.
#include <stdlib.h>

#include "krt_memory.h"

extern "C" {

void *KRT_malloc(uint32_t size) { return malloc(size); }

void KRT_free(void *address) { free(address); }

// Storage the program keeps to its end; the same allocator serves it, the
// separate entry only marks the intent at the call site.
void *KRT_gmalloc(uint32_t size) { return malloc(size); }

void KRT_gfree(void *address) { free(address); }

// The system allocator needs neither setting up nor tearing down.
void KRT_InitHeap(void) {}

void KRT_DestroyHeap(void) {}

}  // extern "C"
