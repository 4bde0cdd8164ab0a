// Elementary functions on REAL. Every function widens its argument, computes
// in double or extended precision and rounds the result to REAL once at the
// end (through LONGREAL where the extended result is first stored as one).
// Domain tests are ordered comparisons on the widened argument, so a NaN
// passes every test. A NaN does not excuse the other argument of a
// two-argument procedure, whose tests are made in their order; once all have
// passed, a NaN argument comes out as NaN and no later step raises or traps.
#include <math.h>

#include "krt_iso.h"
#include "krt_lib.h"
#include "krt_rts.h"

namespace {

typedef long double ext;

EXCEPTIONS_ExceptionSource source;
uint32_t initialised = 0;

// The message is built in a fixed buffer: nothing is allocated on the way
// to the raise.
[[noreturn]] __attribute__((noinline)) void raise0(uint32_t number, const char *text) {
  char message[80];
  Strings_Concat("MathR.", 6, text, 80, message, sizeof message);
  EXCEPTIONS_RAISE(source, number, message, sizeof message);
}

float through_double(ext x) {
  volatile double v = double(x);
  return float(v);
}

// A double result of libm, rounded to double and then to REAL. Arguments
// are widened explicitly: C++ would otherwise pick the float functions.
float from_libm(double d) {
  volatile double v = d;
  return float(v);
}

// 1 - sqrt(2)/2 to 64 bits: below it in magnitude FYL2XP1 is valid and keeps
// the precision that forming 1 + y would lose.
constexpr ext kLog1pLimit = 0.29289321881345247562L;

// ln(1 + y) in extended precision.
ext ln1p(ext y) {
  if (fabsl(y) >= kLog1pLimit) return logl(1 + y);
  ext r;
  __asm__("fyl2xp1" : "=t"(r) : "0"(y), "u"(0.69314718055994530942L) : "st(1)");
  return r;
}

// 1.0 carrying the sign bit of x.
ext sign_of(float x) { return signbit(x) ? -1.0L : 1.0L; }

}  // namespace

extern "C" {

const uint32_t MathR_offs[1] = {KRT_TAG_END};  // no global pointers
void *MathR_cmds[1] = {nullptr};
void *MathR_cnms[1] = {nullptr};
KRT_ModuleDesc MathR_desc = {nullptr, nullptr, "MathR", MathR_offs, MathR_cmds, MathR_cnms, nullptr};

void MathR_BEGIN(void) {
  if (initialised) return;
  initialised = 1;
  Strings_BEGIN();
  EXCEPTIONS_BEGIN();
  KRT_MODULE(&MathR_desc);
  EXCEPTIONS_AllocateSource(&source);
}

float MathR_sqrt(float x) {
  if (x < 0) raise0(0, "sqrt: negative argument");
  return float(sqrtl(x));
}

float MathR_exp(float x) { return from_libm(exp(double(x))); }

float MathR_ln(float x) {
  if (x <= 0) raise0(1, "ln: negative or zero argument");
  return from_libm(log(double(x)));
}

float MathR_sin(float x) { return from_libm(sin(double(x))); }
float MathR_cos(float x) { return from_libm(cos(double(x))); }
float MathR_tan(float x) { return from_libm(tan(double(x))); }

float MathR_arcsin(float x) {
  if (fabsf(x) > 1.0f) raise0(2, "arcsin: argument is not in range -1.0 .. 1.0");
  return from_libm(asin(double(x)));
}

float MathR_arccos(float x) {
  if (fabsf(x) > 1.0f) raise0(3, "arccos: argument is not in range -1.0 .. 1.0");
  return from_libm(acos(double(x)));
}

float MathR_arctan(float x) { return float(atan2l(x, 1.0L)); }

// libm's pow gives 1 for a NaN to the power 0 and for 1 to a NaN power;
// here a NaN argument yields NaN without exception.
float MathR_power(float base, float exponent) {
  if (base <= 0) raise0(4, "power: negative or zero base");
  if (isnan(exponent)) return exponent;
  if (isnan(base)) return base;
  return from_libm(pow(double(base), double(exponent)));
}

// x + 0.5 is exact in extended precision, so only halves round upward.
float MathR_round(float x) { return through_double(floorl(ext(x) + 0.5L)); }

float MathR_log(float x, float base) {
  if (base <= 0) raise0(5, "log: negative or zero base");
  if (x <= 0) raise0(6, "log: negative or zero argument");
  // A NaN x has no logarithm to divide, so the zero divisor of base 1.0
  // never reaches KRT_DIVR_F with it. (A NaN base makes a NaN divisor.)
  if (isnan(x)) return x;
  const float ln_base = from_libm(log(double(base)));
  const float ln_x = from_libm(log(double(x)));
  return KRT_DIVR_F(ln_x, ln_base);
}

float MathR_arctan2(float x, float y) {
  if (x == 0 && y == 0) raise0(7, "arctan2: zero arguments");
  return through_double(atan2l(y, x));
}

float MathR_sinh(float x) { return from_libm(sinh(double(x))); }
float MathR_cosh(float x) { return from_libm(cosh(double(x))); }
float MathR_tanh(float x) { return from_libm(tanh(double(x))); }

// a + a^2 / (1 + sqrt(a^2 + 1)) = sqrt(a^2 + 1) + a - 1, formed without
// cancellation. For an infinite a that quotient is infinity over infinity;
// the function's limit is the infinity itself.
float MathR_arcsinh(float x) {
  if (isinf(x)) return x;
  const ext a = fabsl(x);
  const ext y = a + a * a / (1 + sqrtl(a * a + 1));
  return through_double(ln1p(y) * sign_of(x));
}

float MathR_arccosh(float x) {
  if (x < 1.0f) raise0(8, "arccosh: argument is less then 1.0");
  const ext e = x;
  return through_double(logl(e + sqrtl(e - 1) * sqrtl(e + 1)));
}

// 1/2 ln((1 + a) / (1 - a)) = -1/2 ln(1 + z) with z = -2a / (1 + a).
float MathR_arctanh(float x) {
  if (x < 0 || x >= 1.0f) raise0(9, "arctanh: argument is not in range 0.0 .. 1.0");
  const ext a = fabsl(x);
  const ext z = -(2 * a) / (1 + a);
  return through_double(-0.5L * ln1p(z) * sign_of(x));
}

}  // extern "C"
