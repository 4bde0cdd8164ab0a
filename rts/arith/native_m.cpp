// Mathematical functions for natively compiled code. The angle is worked out
// in extended precision and rounded once to LONGREAL; the remainder is exact.
#include <math.h>

#include "krt_rts.h"

extern "C" {

double KRT_frexp(double x, int32_t *exponent) {
  int e = 0;
  const double mantissa = frexp(x, &e);
  *exponent = e;
  return mantissa;
}

double KRT_arctan2l(double y, double x) {
  volatile double angle = atan2l(y, x);
  return angle;
}

// Quotient truncated toward zero: the sign of a, a magnitude below |b|.
double KRT_reml(double a, double b) { return fmod(a, b); }

}  // extern "C"
