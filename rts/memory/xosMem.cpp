// Memory queries and limits of the operating system, and word-wise clearing.
#include <stdlib.h>
#include <string.h>

#include "krt_heap.h"
#include "krt_memory.h"

extern "C" {

void KRT_ZEROMEM(void *address, uint32_t n) {
  if (n != 0) memset(address, 0, size_t(n) * 4);
}

void *KRT_AllocMem(uint32_t size) { return malloc(size); }

void KRT_InitMem(void) {}

// Linux offers no cheap figure the heap limit could honestly be based on, so
// the collector is told that none is known.
uint32_t KRT_GetAvailablePhysicalMemory(void) { return KRT_PHYSMEM_UNKNOWN; }

void KRT_SetSystemDependentHeapLimit(uint32_t *limit) { *limit = xrMM_HEAP_CEILING; }

}  // extern "C"
