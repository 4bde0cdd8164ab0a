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

// ---- Checks of the type information generated code emits (xrO2MM_check.cpp) ----
namespace check {
// At registration: always a module registered twice, records in read-only
// data and each descriptor's own fields; in the checked mode also the
// scripts.
void module(KRT_ModuleDesc *md);
// Checked mode: a descriptor an entry meets (checked once, then
// remembered), and KRT_NEW's and KRT_NEW_OPEN's sizes.
void type(const char *entry, const KRT_TD *td);
void new_object(const KRT_TD *td, uint32_t size);
void open_array(const KRT_TD *td, uint32_t elem_size);
// Sends the guards that read the guarded type through their checked
// versions (xrcO2MM.cpp).
void route_guards();
}  // namespace check

// ---- Marking and sweeping ----
void empty_queue();
void AppendObject(void **slot);
void ScanRecord(uint8_t *base, const uint32_t *script);
void Closure();
// Closure that also adds up the sizes of the objects it scans.
uint32_t countingClosure();
FinalNode *MarkDestructors();
void Sweep(xrMM_Block *lists, bool in_b_list, bool defrag);

// ---- The checked mode's questions (xrO2MM_check.cpp), asked only with it on ----
// Before marking: every global a module's script names is NIL or an object.
void check_roots();
// While marking: the pointer in slot, in the object `owner` of type td,
// is NIL or an object.
void check_marked(void *const *slot, const KRT_ObjHeader *owner, const KRT_TD *td);
// Before sweeping: no word of the program's writable data, nor of a live
// object without a descriptor, points at an object the sweep would free.
void check_before_sweep();
// At registration: obj is a heap object, and not registered with proc yet.
void check_finaliser(void *obj, void (*proc)(void *));
// In a pointer guard: p is a heap object.
void check_guarded(void *p, const KRT_TD *T);

// ---- Conservative scan of the other coroutines' stacks and registers ----
void MarkStack();

// ---- Defragmentation between the two collections of a cycle ----
void DefragSort(xrMM_Block *head);
void Defragment(xrMM_Block *head);
void DefragmentNormalBlocks(xrMM_Block *head);
void AdjustRTStructures();

// ---- The collector trace (KRT_GCTRACE, xrO2MM_trace.cpp) ----
namespace trace {
// Where the lines go; -1 while tracing is off, which is all an untraced
// cycle looks at.
extern int fd;
// Reads KRT_GCTRACE, once, when the heap is initialised.
void open_from_environment();

enum Phase { MARK, SWEEP, FINALISE, COMPACT, PHASES };

// One traced cycle: the counters before it, the time of each phase (each
// lap goes to the phase it closes, so the parts never add up to more than
// the pause), and the line written at its end.
struct Cycle {
  uint64_t start, last;
  uint64_t ns[PHASES];
  uint32_t used, objects, finalised;
  uint8_t cause;
  bool defrag;
  void begin(bool defrag);
  void lap(Phase phase);
  void count_finaliser() { finalised++; }
  void end();
};

// The untraced cycle's stand-in: nothing to time, nothing to write.
struct Off {
  void begin(bool) {}
  void lap(Phase) {}
  void count_finaliser() {}
  void end() {}
};
}  // namespace trace

// ---- Object side (xrO2MM.cpp), started by the cycle's initialisation ----
// Runs every finaliser not yet run, newest registration first (program end).
void FinalAll();
// Makes the type descriptors of the dynamic arrays of 1 to 8 dimensions.
void init_dynarrs();

}  // namespace krt::xrO2MM
