// The complex powers under the names that natively compiled code calls. The
// real powers are those of xrExponents; the integer powers fall back on the
// real powers of this module.
#include "krt_rts.h"

namespace {
const KRT_COMPLEX one_c = {1.0f, 0.0f};
const KRT_LONGCOMPLEX one_l = {1.0, 0.0};
}  // namespace

extern "C" {

KRT_COMPLEX KRT__EXPCR(KRT_COMPLEX base, double power) { return KRT_EXPCR(base, power); }

KRT_LONGCOMPLEX KRT__EXPLR(KRT_LONGCOMPLEX base, double power) { return KRT_EXPLR(base, power); }

KRT_COMPLEX KRT__EXPCI(KRT_COMPLEX base, int32_t power) {
  if (uint32_t(power) > 8) return KRT__EXPCR(base, double(power));
  KRT_COMPLEX r = one_c;
  for (int32_t i = 0; i < power; i++) r = CPLX_MUL(r, base);
  return r;
}

KRT_LONGCOMPLEX KRT__EXPLI(KRT_LONGCOMPLEX base, int32_t power) {
  if (uint32_t(power) > 8) return KRT__EXPLR(base, double(power));
  KRT_LONGCOMPLEX r = one_l;
  for (int32_t i = 0; i < power; i++) r = CPLX_LMUL(r, base);
  return r;
}

}  // extern "C"
