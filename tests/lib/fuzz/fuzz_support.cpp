// What the library modules need of the run-time when a fuzzer runs them on
// their own: value-parameter copies of exactly the array's size (so that a
// read past a copy is caught like one past the original), module
// registration, and a trap that ends the run.
#include <stdlib.h>
#include <string.h>

#include "krt_rts.h"

extern "C" {

void KRT_PCOPY(void **p, uint32_t size) {
  void *copy = malloc(size == 0 ? 1 : size);
  if (copy == nullptr) abort();
  memcpy(copy, *p, size);
  *p = copy;
}

void KRT_PFREE(void *copy) { free(copy); }

void KRT_MODULE(KRT_ModuleDesc *) {}

void KRT_TRAP_F(int32_t) { abort(); }

}  // extern "C"
