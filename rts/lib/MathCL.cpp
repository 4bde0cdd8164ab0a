// Elementary functions on LONGCOMPLEX, built from MathL's real functions,
// the complex arithmetic entries and the checked real division: a zero
// divisor and MathL's domain errors surface as those callees report them.
// Products and sums are formed in extended precision and stored as LONGREAL.
// A NaN in either part of an argument of log or power gives (NaN, NaN)
// before any callee could fail on the other argument; log's base test comes
// first all the same.
#include <math.h>

#include "krt_iso.h"
#include "krt_lib.h"
#include "krt_rts.h"

namespace {

typedef long double ext;
typedef KRT_LONGCOMPLEX lc;

EXCEPTIONS_ExceptionSource source;
uint32_t initialised = 0;

const lc zero = {0.0, 0.0};
const lc i_unit = {0.0, 1.0};
const lc minus_i = {0.0, -1.0};

[[noreturn]] __attribute__((noinline)) void raise0(uint32_t number, const char *text) {
  char message[80];
  Strings_Concat("MathCL.", 7, text, 80, message, sizeof message);
  EXCEPTIONS_RAISE(source, number, message, sizeof message);
}

const lc nan_pair = {NAN, NAN};

bool is_zero(lc z) { return CPLX_LCMP(z, zero) == 0; }

bool has_nan(lc z) { return isnan(z.re) || isnan(z.im); }

// The argument of zero is 0, so no error comes from it.
double arg(lc z) { return is_zero(z) ? 0.0 : MathL_arctan2(z.re, z.im); }

double div(double a, double b) { return KRT_DIVL_F(a, b); }

double mul(double a, double b) { return double(ext(a) * b); }

lc polar(double r, double t) { return {mul(MathL_cos(t), r), mul(MathL_sin(t), r)}; }

// For arcsin and arccos: w = 1 - z^2, t = arg(w) / 2, r = sqrt(|w|).
struct Root {
  double t, r;
};
Root one_minus_square_root(lc z) {
  const ext x = z.re, y = z.im;
  const lc w = {double(1 - x * x + y * y), double(-2 * x * y)};
  return {div(arg(w), 2.0), MathL_sqrt(MathCL_abs(w))};
}

// (arg(u), -ln|u|): -i ln(u).
lc minus_i_ln(lc u) { return {arg(u), -MathL_ln(MathCL_abs(u))}; }

}  // namespace

extern "C" {

const KRT_LONGCOMPLEX MathCL_i = {0.0, 1.0};
const KRT_LONGCOMPLEX MathCL_zero = {0.0, 0.0};

const uint32_t MathCL_offs[1] = {KRT_TAG_END};  // no global pointers
void *MathCL_cmds[1] = {nullptr};
void *MathCL_cnms[1] = {nullptr};
KRT_ModuleDesc MathCL_desc = {nullptr, nullptr, "MathCL", MathCL_offs, MathCL_cmds, MathCL_cnms, nullptr};

void MathCL_BEGIN(void) {
  if (initialised) return;
  initialised = 1;
  MathL_BEGIN();
  Strings_BEGIN();
  EXCEPTIONS_BEGIN();
  KRT_MODULE(&MathCL_desc);
  EXCEPTIONS_AllocateSource(&source);
}

// No scaling: components near 1E200 overflow to infinity.
double MathCL_abs(lc z) {
  const ext x = z.re, y = z.im;
  return MathL_sqrt(double(x * x + y * y));
}

lc MathCL_conj(lc z) { return {z.re, -z.im}; }

// Zero to a NaN power would ask MathL for 0 to that power, an error there.
lc MathCL_power(lc base, double exponent) {
  if (has_nan(base) || isnan(exponent)) return nan_pair;
  if (is_zero(base) && exponent > 0) return zero;
  const double r = MathL_power(MathCL_abs(base), exponent);
  return polar(r, mul(arg(base), exponent));
}

lc MathCL_sqrt(lc z) {
  const double r = MathL_sqrt(MathCL_abs(z));
  return polar(r, div(arg(z), 2.0));
}

lc MathCL_exp(lc z) { return polar(MathL_exp(z.re), z.im); }

lc MathCL_ln(lc z) { return {MathL_ln(MathCL_abs(z)), arg(z)}; }

lc MathCL_log(lc z, double base) {
  if (base <= 0) raise0(0, "log: negative or zero base");
  // Neither MathL's ln of a zero z nor the zero divisor of base 1.0 is
  // reached with a NaN beside it.
  if (isnan(base) || has_nan(z)) return nan_pair;
  const double l = MathL_ln(base);
  return {div(MathL_ln(MathCL_abs(z)), l), div(arg(z), l)};
}

lc MathCL_sin(lc z) {
  const double ey = MathL_exp(z.im), ey_ = div(1.0, ey);
  return {div(mul(MathL_sin(z.re), ey_ + ey), 2.0), -double(MathL_cos(z.re) * 0.5L * (ey_ - ey))};
}

lc MathCL_cos(lc z) {
  const double ey = MathL_exp(z.im), ey_ = div(1.0, ey);
  return {div(mul(MathL_cos(z.re), ey_ + ey), 2.0), div(mul(MathL_sin(z.re), ey_ - ey), 2.0)};
}

lc MathCL_tan(lc z) {
  if (is_zero(z)) return zero;
  const double s = MathL_sin(z.re), c = MathL_cos(z.re);
  const double ey = MathL_exp(z.im), ey_ = div(1.0, ey);
  const double p = ey + ey_, m = ey - ey_;
  const double cp = mul(c, p), sm = mul(s, m);
  const double d = double(ext(cp) * cp + ext(sm) * sm);
  return {div(double(4 * ext(s) * c), d), div(mul(m, p), d)};
}

lc MathCL_sinh(lc z) {
  const double ex = MathL_exp(z.re), ex_ = div(1.0, ex);
  return {div(mul(MathL_cos(z.im), ex - ex_), 2.0), div(mul(MathL_sin(z.im), ex + ex_), 2.0)};
}

lc MathCL_cosh(lc z) {
  const double ex = MathL_exp(z.re), ex_ = div(1.0, ex);
  return {div(mul(MathL_cos(z.im), ex + ex_), 2.0), div(mul(MathL_sin(z.im), ex - ex_), 2.0)};
}

// No special case for zero: D is 4 there.
lc MathCL_tanh(lc z) {
  const double ex = MathL_exp(z.re), ex_ = div(1.0, ex);
  const double p = ex + ex_, m = ex - ex_;
  const double s = MathL_sin(z.im), c = MathL_cos(z.im);
  const double d = KRT_EXPRI(mul(c, p), 2) + KRT_EXPRI(mul(s, m), 2);
  return {div(mul(m, p), d), div(double(4 * ext(s) * c), d)};
}

// -i ln(iz + sqrt(1 - z^2)).
lc MathCL_arcsin(lc z) {
  const Root w = one_minus_square_root(z);
  return minus_i_ln({mul(MathL_cos(w.t), w.r) - z.im, mul(MathL_sin(w.t), w.r) + z.re});
}

// -i ln(z + i sqrt(1 - z^2)).
lc MathCL_arccos(lc z) {
  const Root w = one_minus_square_root(z);
  return minus_i_ln({z.re - mul(MathL_sin(w.t), w.r), z.im + mul(MathL_cos(w.t), w.r)});
}

// -i/2 ln((1 + iz) / (1 - iz)).
lc MathCL_arctan(lc z) {
  const ext x = z.re, y = z.im;
  const double d = double(x * x + (1 + y) * (1 + y));
  const lc w = {div(double((1 + y) * (1 - y) - x * x), d), div(double(2 * x), d)};
  return {div(arg(w), 2.0), -div(MathL_ln(MathCL_abs(w)), 2.0)};
}

// The numerator first: -i/2 ln((z2 + i z1) / (z2 - i z1)). A NaN in either
// argument reaches both quotient operands, so the divisor's squared modulus is
// NaN, never zero, and so is |w|: no trap, no ln of 0, (NaN, NaN).
lc MathCL_arctan2(lc z1, lc z2) {
  const lc a = CPLX_LMUL(i_unit, z1);
  const lc w = CPLX_LDIV(CPLX_LADD(z2, a), CPLX_LSUB(z2, a));
  return {mul(arg(w), 0.5), -mul(MathL_ln(MathCL_abs(w)), 0.5)};
}

lc MathCL_arcsinh(lc z) { return CPLX_LMUL(MathCL_arcsin({-z.im, z.re}), minus_i); }

lc MathCL_arccosh(lc z) { return CPLX_LMUL(i_unit, MathCL_arccos(z)); }

lc MathCL_arctanh(lc z) { return CPLX_LMUL(MathCL_arctan({-z.im, z.re}), minus_i); }

}  // extern "C"
