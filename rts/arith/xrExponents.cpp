// Integer and real powers of LONGREAL, COMPLEX and LONGCOMPLEX numbers.
// Small integer powers (0 to 8) are repeated products, so that they are
// exact wherever the products are; every other power, negative ones
// included, goes to pow or to the polar form of the real power.
#include <math.h>

#include "krt_rts.h"

namespace {
typedef long double ext;

const KRT_COMPLEX one_c = {1.0f, 0.0f}, zero_c = {0.0f, 0.0f};
const KRT_LONGCOMPLEX one_l = {1.0, 0.0}, zero_l = {0.0, 0.0};

inline bool small_power(int32_t n) { return uint32_t(n) <= 8; }

// z^p = |z|^p (cos(p arg z), sin(p arg z)). Each intermediate is rounded where
// it is stored: |z| and the angle to LONGREAL, the modulus power and the
// cosine and sine to the component type T.
template <class C, class T>
inline C real_power(C z, double p, const C &zero) {
  if (z.re == 0 && z.im == 0 && p > 0) return zero;
  volatile double r = sqrtl(ext(z.re) * z.re + ext(z.im) * z.im);
  volatile T m = pow(r, p);
  volatile double arg = (z.re == 0 && z.im == 0) ? 0.0 : double(atan2l(z.im, z.re));
  volatile double theta = arg * p;
  volatile T c = cos(theta), s = sin(theta);
  volatile T re = c * m, im = s * m;
  C w;
  w.re = re;
  w.im = im;
  return w;
}
}  // namespace

extern "C" {

double KRT_EXPRI(double base, int32_t power) {
  if (!small_power(power)) return pow(base, double(power));
  volatile double r = 1.0;  // rounded to LONGREAL after every product
  for (int32_t i = 0; i < power; i++) r = r * base;
  return r;
}

KRT_COMPLEX KRT_EXPCI(KRT_COMPLEX base, int32_t power) {
  if (!small_power(power)) return KRT_EXPCR(base, double(power));
  KRT_COMPLEX r = one_c;
  for (int32_t i = 0; i < power; i++) r = CPLX_MUL(r, base);
  return r;
}

KRT_LONGCOMPLEX KRT_EXPLI(KRT_LONGCOMPLEX base, int32_t power) {
  if (!small_power(power)) return KRT_EXPLR(base, double(power));
  KRT_LONGCOMPLEX r = one_l;
  for (int32_t i = 0; i < power; i++) r = CPLX_LMUL(r, base);
  return r;
}

KRT_COMPLEX KRT_EXPCR(KRT_COMPLEX base, double power) {
  return real_power<KRT_COMPLEX, float>(base, power, zero_c);
}

KRT_LONGCOMPLEX KRT_EXPLR(KRT_LONGCOMPLEX base, double power) {
  return real_power<KRT_LONGCOMPLEX, double>(base, power, zero_l);
}

}  // extern "C"
