// One-word set construction and membership, private copies of value
// parameters, and the protection level of the running coroutine.
#include <string.h>

#include "xrThreads.h"

extern "C" {

KRT_BOOLEAN KRT_IN(uint32_t element, uint16_t length, uint32_t set) {
  return element < length && ((set >> (element & 31)) & 1) != 0;
}

// (2 shl to) - (1 shl from) modulo 2^32: for to = 31 the first term wraps to
// 0 and the difference still has the bits from..31.
uint32_t KRT_SET(uint32_t from, uint32_t to, uint16_t length) {
  if (from > to || from >= length || to >= length) KRT_TRAP_F(KRT_TRAP_rangeException);
  return (2u << (to & 31)) - (1u << (from & 31));
}

// The callee's pointer to the caller's data becomes a pointer to a private
// heap copy. An empty array still gets a copy (of one byte), so that the
// pointer stays valid and KRT_PFREE frees what KRT_PCOPY made.
void KRT_PCOPY(void **p, uint32_t size) {
  void *copy;
  KRT_ALLOCATE(&copy, size == 0 ? 1 : size);
  if (copy == nullptr) KRT_TRAP_F(KRT_TRAP_noMemory);
  if (size != 0) memcpy(copy, *p, size);
  *p = copy;
}

void KRT_PFREE(void *copy) { KRT_DEALLOCATE(&copy); }

int32_t KRT_PROT(void) { return krt::running()->protection; }

}  // extern "C"
