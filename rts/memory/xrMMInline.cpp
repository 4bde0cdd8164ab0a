// The run-time's side of the allocator (xrMM.h): the run set aside for
// normal objects, and the cutting of slots and runs out of line for the
// allocator core (support/xrMM.cpp), which needs them only after a refill
// or on an uncommon case; the allocation entries inline the same code, and
// call make_busy here when a slot fills its block.
#include "xrMMInline.h"

KRT_ObjHeader *krt::xrMM::alloc_run = nullptr;

KRT_ObjHeader *krt::xrMM::take_slot(xrMM_Block *b, uint32_t total) {
  return xrMMInline::take_slot(b, total);
}

KRT_ObjHeader *krt::xrMM::cut_from(KRT_ObjHeader *run, xrMM_Block *b, uint32_t total) {
  return xrMMInline::cut_from(run, b, total);
}

void krt::xrMMInline::make_busy(xrMM_Block *b) { xrMM_MakeBusy(b); }
