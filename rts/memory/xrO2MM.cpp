// The Oberon-2 object heap, allocation side: objects with their two-word
// header, open arrays with their descriptor records, giving objects up,
// finalisers and their run at program end, module registration.
#include "xrAssertions.h"
#include "xrChecked.h"
#include "xrO2MM.h"
#include "xrChecked.h"
#include "xrMMInline.h"

using namespace krt;
using namespace krt::xrO2MM;

krt::xrO2MM::FinalNode *krt::xrO2MM::destruct = nullptr;

extern "C" {

uint32_t TAG_END = KRT_TAG_END, TAG_ARR = KRT_TAG_ARR, TAG_REC = KRT_TAG_REC;
KRT_TD *xrO2MM_dynarrs[8];

static KRT_NORETURN void InsufficientMemory(void) { KRT_TRAP_F(KRT_TRAP_noMemory); }

}  // extern "C"

namespace krt::xrO2MM {

// Every record that is not a common case (xrMMInline.h), in a frame of its
// own.
__attribute__((noinline)) void new_other(KRT_TD *td, void **p, uint32_t size, KRT_BOOLEAN keep) {
  if (size == 0) {
    *p = nullptr;
    return;
  }
  KRT_ObjHeader *h = xrMMInline::uncommon_case(size, td != krt_td_null);
  if (h == nullptr) InsufficientMemory();
  h->td = td;
  *p = h + 1;
  if (keep) xrHeader::set_keep(h);
}

}  // namespace krt::xrO2MM

namespace {

// An object: the common cases in line, the others in new_other.
__attribute__((always_inline)) inline void new_object(KRT_TD *td, void **p, uint32_t size, KRT_BOOLEAN keep) {
  KRT_ObjHeader *h = xrMMInline::common_case(size, td);
  if (h == nullptr) [[unlikely]] {
    new_other(td, p, size, keep);
    return;
  }
  // A fresh header carries no flags.
  h->td = td;
  *p = h + 1;
  if (keep) xrHeader::set_keep(h);
}

void ensure_heap() {
  if (!xrMM_O2MM_init) KRT_INIT_O2MM();
}

// An open array: its descriptor record, then its data, each made by `make`
// (KRT_NEW, or in the checked mode an allocation without KRT_NEW's checks,
// which an array's data would not pass).
template <typename Make>
__attribute__((always_inline)) inline void new_open(KRT_TD *td, void **p, uint32_t elem_size,
                                                    const uint32_t *lengths, uint32_t dims, KRT_BOOLEAN keep,
                                                    Make &&make) {
  *p = nullptr;
  ensure_heap();
  if (dims < 1 || dims > 8) KRT_TRAP_F(KRT_TRAP_internal);
  KRT_TD *desc_td = xrO2MM_dynarrs[dims - 1];
  void *desc;
  make(desc_td, &desc, desc_td->size, keep);
  uint32_t total = elem_size;
  KRT_InitDesc(static_cast<uint32_t *>(desc), &total, lengths, dims);
  make(td, static_cast<void **>(desc), total, keep);
  *p = desc;
}

// The checked mode's entries: the checks, then what the plain entries do.
// Their objects come from the allocator core, which gives what the common
// cases give; a second copy of those cases here would take them out of
// KRT_NEW's line.
void new_checked(KRT_TD *td, void **p, uint32_t size, KRT_BOOLEAN keep) {
  check::new_object(td, size);
  new_other(td, p, size, keep);
}

void new_open_checked(KRT_TD *td, void **p, uint32_t elem_size, const uint32_t *lengths, uint32_t dims,
                      KRT_BOOLEAN keep) {
  check::open_array(td, elem_size);
  new_open(td, p, elem_size, lengths, dims, keep, [](KRT_TD *t, void **q, uint32_t size, KRT_BOOLEAN k) {
    new_other(t, q, size, k);
  });
}

// In the checked mode the entries are redirected to their checked versions
// before main, so that the plain entries keep their paths without a test.
__attribute__((constructor)) void route_checked_entries() {
  checked::read_setting();
  if (!checked::on) return;
  checked::redirect(reinterpret_cast<void *>(KRT_NEW), reinterpret_cast<void *>(new_checked));
  checked::redirect(reinterpret_cast<void *>(KRT_NEW_OPEN), reinterpret_cast<void *>(new_open_checked));
  check::route_guards();
}

}  // namespace

extern "C" {

// The common cases here (XRMM_FAST_ENTRY), the others in new_other.
XRMM_FAST_ENTRY void KRT_NEW(KRT_TD *td, void **p, uint32_t size, KRT_BOOLEAN keep) {
  new_object(td, p, size, keep);
}

void KRT_NEW_OPEN(KRT_TD *td, void **p, uint32_t elem_size, const uint32_t *lengths,
                  uint32_t dims, KRT_BOOLEAN keep) {
  new_open(td, p, elem_size, lengths, dims, keep, KRT_NEW);
}

static bool is_dynarr(const KRT_TD *td) {
  for (KRT_TD *d : xrO2MM_dynarrs)
    if (td == d) return true;
  return false;
}

void KRT_DISPOSE(void **p) {
  if (*p == nullptr) return;
  KRT_ObjHeader *h = header_of(*p);
  if (h->td->magic != KRT_TD_MAGIC) krt::assertion_failed(krt::Assertion::KRT_ASSERT_FREE_DESCRIPTOR);
  h->info &= ~KRT_OBJ_KEEP;
  if (is_dynarr(h->td)) {
    void *data = *static_cast<void **>(*p);
    if (data != nullptr) {
      KRT_ObjHeader *dh = header_of(data);
      if (dh->td->magic != KRT_TD_MAGIC) krt::assertion_failed(krt::Assertion::KRT_ASSERT_FREE_ARRAY_DATA);
      dh->info &= ~KRT_OBJ_KEEP;
    }
  }
  *p = nullptr;
}

void KRT_DESTRUCTOR(void *obj, void (*proc)(void *)) {
  if (obj == nullptr) krt::assertion_failed(krt::Assertion::KRT_ASSERT_FINALISE_NIL);
  if (proc == nullptr) krt::assertion_failed(krt::Assertion::KRT_ASSERT_FINALISE_NIL_PROC);
  if (checked::on) check_finaliser(obj, proc);
  KRT_ObjHeader *h = header_of(obj);
  if (h->info & (KRT_OBJ_KEEP | KRT_OBJ_STORAGE))
    krt::assertion_failed(krt::Assertion::KRT_ASSERT_FINALISE_KEPT);
  if (h->td->magic != KRT_TD_MAGIC) krt::assertion_failed(krt::Assertion::KRT_ASSERT_FINALISE_DESCRIPTOR);
  ensure_heap();
  FinalNode *node;
  KRT_NEW(krt_td_null, reinterpret_cast<void **>(&node), sizeof(FinalNode), 0);
  node->proc = proc;
  node->obj = obj;
  node->next = destruct;
  destruct = node;
}

}  // extern "C"

namespace krt::xrO2MM {

// One finaliser, in a protected block of its own: what it raises is
// swallowed and the others still run.
static void FinalOne(FinalNode *node) {
  KRT_XHandler h;
  KRT_XInitHandler(&h);
  if (_setjmp(h.jump_buffer) != KRT_XJUMP_RAISED) {
    node->proc(node->obj);
    KRT_XOFF();
  }
  KRT_XREMOVE();
}

// At program end: every finaliser not yet run, newest registration first.
// The list always holds exactly the nodes not yet run.
void FinalAll() {
  while (destruct != nullptr) {
    FinalNode *node = destruct;
    FinalNode *next = node->next;
    FinalOne(node);
    destruct = next;
  }
}

static const uint32_t dyn_offs[2] = {4, KRT_TAG_END};  // one traced pointer at offset 0

void init_dynarrs() {
  for (uint32_t i = 0; i < 8; i++) {
    xrMM_ini_type_desc(&xrO2MM_dynarrs[i], "$DYNARR", 8, 8 * i + 8, dyn_offs);
    if (xrO2MM_dynarrs[i] == nullptr) InsufficientMemory();
  }
}

}  // namespace krt::xrO2MM
