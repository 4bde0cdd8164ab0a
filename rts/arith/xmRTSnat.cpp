// The complex powers under the names that natively compiled code calls: the
// powers of xrExponents, whose integer powers fall back on its real powers
// just as this module's must.
#include "krt_rts.h"

extern "C" {

KRT_COMPLEX KRT__EXPCR(KRT_COMPLEX base, double power) { return KRT_EXPCR(base, power); }

KRT_LONGCOMPLEX KRT__EXPLR(KRT_LONGCOMPLEX base, double power) { return KRT_EXPLR(base, power); }

KRT_COMPLEX KRT__EXPCI(KRT_COMPLEX base, int32_t power) { return KRT_EXPCI(base, power); }

KRT_LONGCOMPLEX KRT__EXPLI(KRT_LONGCOMPLEX base, int32_t power) { return KRT_EXPLI(base, power); }

}  // extern "C"
