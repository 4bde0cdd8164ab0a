// Type guards: one indexed load and one comparison, no walk over ancestors.
#include "krt_heap.h"
#include "krt_rts.h"
#include "xrAssertions.h"
#include "xrChecked.h"
#include "xrO2MM.h"

namespace {

inline KRT_TD *type_of(void *p) { return (static_cast<KRT_ObjHeader *>(p) - 1)->td; }

// td is T or an extension of T when T sits at T's own level among td's
// ancestors.
inline bool extends(const KRT_TD *td, const KRT_TD *T) {
  const uint16_t level = uint16_t(T->level);
  return level < 16 && td->base[level] == T;
}

__attribute__((always_inline)) inline void *guardp(void *p, KRT_TD *T) {
  if (p == nullptr) KRT_TRAP_F(KRT_TRAP_invalidLocation);
  KRT_TD *td = type_of(p);
  if (td->magic != KRT_TD_MAGIC) krt::assertion_failed(krt::Assertion::KRT_ASSERT_GUARD_DESCRIPTOR);
  if (!extends(td, T)) KRT_TRAP_F(KRT_TRAP_guard);
  return p;
}

__attribute__((always_inline)) inline KRT_TD *guardv(KRT_TD *td, KRT_TD *T) {
  if (!extends(td, T)) KRT_TRAP_F(KRT_TRAP_guard);
  return td;
}

// The checked mode's guards: the object must be a heap object (a record
// elsewhere has no descriptor in front of it), and its type and the guarded
// type are checked the first time they are met; then they guard as the
// plain ones.
void *guardp_checked(void *p, KRT_TD *T) {
  krt::xrO2MM::check_guarded(p, T);
  if (p != nullptr) krt::xrO2MM::check::type("KRT_GUARDP_F", type_of(p));
  krt::xrO2MM::check::type("KRT_GUARDP_F", T);
  return guardp(p, T);
}

KRT_TD *guardv_checked(KRT_TD *td, KRT_TD *T) {
  krt::xrO2MM::check::type("KRT_GUARDV_F", td);
  krt::xrO2MM::check::type("KRT_GUARDV_F", T);
  return guardv(td, T);
}

}  // namespace

extern "C" {

void *KRT_GUARDP_F(void *p, KRT_TD *T) { return guardp(p, T); }

KRT_TD *KRT_GUARDV_F(KRT_TD *td, KRT_TD *T) { return guardv(td, T); }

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

void krt::xrO2MM::check::route_guards() {
  checked::redirect(reinterpret_cast<void *>(KRT_GUARDP_F), reinterpret_cast<void *>(guardp_checked));
  checked::redirect(reinterpret_cast<void *>(KRT_GUARDV_F), reinterpret_cast<void *>(guardv_checked));
}
