// Type guards: one indexed load and one comparison, no walk over ancestors.
#include "krt_heap.h"
#include "krt_rts.h"
#include "xrAssertions.h"
#include "xrChecked.h"
#include "xrO2MM.h"

extern "C" {

static inline KRT_TD *type_of(void *p) { return (static_cast<KRT_ObjHeader *>(p) - 1)->td; }

// td is T or an extension of T when T sits at T's own level among td's
// ancestors.
static inline bool extends(const KRT_TD *td, const KRT_TD *T) {
  const uint16_t level = uint16_t(T->level);
  return level < 16 && td->base[level] == T;
}

// The checked mode first asks whether p is a heap object at all: a record
// elsewhere has no descriptor in front of it.
void *KRT_GUARDP_F(void *p, KRT_TD *T) {
  if (p == nullptr) KRT_TRAP_F(KRT_TRAP_invalidLocation);
  if (krt::checked::on) krt::xrO2MM::check_guarded(p, T);
  KRT_TD *td = type_of(p);
  if (td->magic != KRT_TD_MAGIC) krt::assertion_failed(krt::Assertion::KRT_ASSERT_GUARD_DESCRIPTOR);
  if (!extends(td, T)) KRT_TRAP_F(KRT_TRAP_guard);
  return p;
}

KRT_TD *KRT_GUARDV_F(KRT_TD *td, KRT_TD *T) {
  if (!extends(td, T)) KRT_TRAP_F(KRT_TRAP_guard);
  return td;
}

void *KRT_GUARDPE_F(void *p, KRT_TD *T) {
  if (p == nullptr) KRT_TRAP_F(KRT_TRAP_invalidLocation);
  if (krt::checked::on) krt::xrO2MM::check_guarded(p, T);
  if (type_of(p) != T) KRT_TRAP_F(KRT_TRAP_guard);
  return p;
}

KRT_TD *KRT_GUARDVE_F(KRT_TD *td, KRT_TD *T) {
  if (td != T) KRT_TRAP_F(KRT_TRAP_guard);
  return td;
}

}  // extern "C"
