// Shared inside the object heap (xrO2MM): the finaliser list, marking,
// sweeping, the stack scan and defragmentation, used by the collection
// cycle.
#pragma once

#include <string.h>

#include "krt_heap.h"
#include "krt_rts.h"
#include "krtInvariant.h"
#include "xrObjHeader.h"

namespace krt::xrO2MM {

// A finaliser registration: a 12-byte heap object reachable only from
// `destruct`, newest first.
struct FinalNode {
  void (*proc)(void *);
  void *obj;
  FinalNode *next;
};
extern FinalNode *destruct;

using namespace krt::xrHeader;

// Byte size of an object, header included, also of a large one.
inline uint32_t object_size(const KRT_ObjHeader *h) {
  return is_large(h) ? xrMM_getLargeObjBlock(h)->avail : size_of(h);
}

// A heap invariant that a walk relies on. Builds made for finding faults
// (without NDEBUG: Debug and the sanitizer builds) stop the program with
// the place when it does not hold; release builds end the walk, as before.
#define XRO2MM_INVARIANT(cond) KRT_INVARIANT("heap", cond)

// ---- Marking and sweeping ----
void empty_queue();
void AppendObject(void **slot);
void ScanRecord(uint8_t *base, const uint32_t *script);
void Closure();
// Closure that also adds up the sizes of the objects it scans.
uint32_t countingClosure();
FinalNode *MarkDestructors();
void Sweep(xrMM_Block *lists, bool in_b_list, bool defrag);

// ---- Conservative scan of the other coroutines' stacks and registers ----
void MarkStack();

// ---- Defragmentation between the two collections of a cycle ----
void DefragSort(xrMM_Block *head);
void Defragment(xrMM_Block *head);
void DefragmentNormalBlocks(xrMM_Block *head);
void AdjustRTStructures();

// ---- Object side (xrO2MM.cpp), started by the cycle's initialisation ----
// Runs every finaliser not yet run, newest registration first (program end).
void FinalAll();
// Makes the type descriptors of the dynamic arrays of 1 to 8 dimensions.
void init_dynarrs();

}  // namespace krt::xrO2MM
