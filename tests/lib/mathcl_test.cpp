// MathCL: the listed edge cases, the base test, MathL's errors coming
// through, and random arguments against the C library's complex functions
// within a relative tolerance of 1E-9 (away from the branch cuts, where the
// two may choose different sides).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <sstream>

#include "lib_test.h"

namespace {

typedef std::complex<double> cd;

class MathCL : public testing::Test {
 protected:
  static void SetUpTestSuite() { MathCL_BEGIN(); }
};

KRT_LONGCOMPLEX l(double re, double im) { return {re, im}; }
KRT_LONGCOMPLEX l(cd z) { return {z.real(), z.imag()}; }
cd c(KRT_LONGCOMPLEX z) { return {z.re, z.im}; }

bool same(double a, double b) { return memcmp(&a, &b, sizeof a) == 0; }

::testing::AssertionResult near(KRT_LONGCOMPLEX got, cd want, double tolerance = 1e-9) {
  const double scale = std::max(1.0, std::abs(want));
  if (std::abs(c(got) - want) <= tolerance * scale) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got (" << got.re << ", " << got.im << ") want " << want;
}

TEST_F(MathCL, Registration) {
  EXPECT_TRUE(registered(&MathCL_desc));
  EXPECT_STREQ(MathCL_desc.name, "MathCL");
  EXPECT_EQ(MathCL_desc.offs[0], 1u);
  EXPECT_EQ(MathCL_desc.types, nullptr);
  EXPECT_TRUE(same(MathCL_i.re, 0.0) && MathCL_i.im == 1.0);
  EXPECT_TRUE(same(MathCL_zero.re, 0.0) && same(MathCL_zero.im, 0.0));
}

TEST_F(MathCL, EdgeCases) {
  EXPECT_EQ(MathCL_abs(l(3, 4)), 5.0);
  EXPECT_EQ(MathCL_abs(l(1e200, 1e200)), INFINITY);
  KRT_LONGCOMPLEX cj = MathCL_conj(l(3, 0));
  EXPECT_TRUE(same(cj.re, 3.0) && same(cj.im, -0.0));
  KRT_LONGCOMPLEX z = MathCL_sqrt(l(0, 0));
  EXPECT_TRUE(z.re == 0 && z.im == 0);
  EXPECT_TRUE(near(MathCL_sqrt(l(-4, 0)), cd(0, 2)));
  z = MathCL_power(l(0, 0), 2.0);
  EXPECT_TRUE(same(z.re, 0.0) && same(z.im, 0.0));
  EXPECT_TRUE(near(MathCL_power(l(0, 1), 2.0), cd(-1, 0)));
  z = MathCL_tan(l(0, 0));
  EXPECT_TRUE(same(z.re, 0.0) && same(z.im, 0.0));
  z = MathCL_tanh(l(0, 0));
  EXPECT_TRUE(z.re == 0 && z.im == 0);
  EXPECT_TRUE(near(MathCL_arctan2(l(1, 0), l(1, 0)), cd(M_PI / 4, 0)));
  EXPECT_TRUE(near(MathCL_arctan2(l(1, 0), l(-1, 0)), cd(-M_PI / 4, 0)));
  z = MathCL_arcsin(l(0, 0));
  EXPECT_TRUE(z.re == 0 && z.im == 0);
  z = MathCL_arctan(l(0, 0));
  EXPECT_TRUE(z.re == 0 && z.im == 0);
  EXPECT_TRUE(near(MathCL_arccos(l(0, 0)), cd(M_PI / 2, 0)));
}

TEST_F(MathCL, Errors) {
  for (double base : {0.0, -2.0}) {
    Raised r = raised([&] { MathCL_log(l(1, 1), base); });
    EXPECT_EQ(r.number, 0);
    EXPECT_EQ(r.message, "MathCL.log: negative or zero base");
  }
  Raised r = raised([] { MathCL_log(l(2, 1), NAN); });  // a NaN base passes
  EXPECT_EQ(r.number, -1);
  EXPECT_EQ(raised([] { MathCL_log(l(2, 1), 1.0); }).number, KRT_TRAP_realDivException);
  r = raised([] { MathCL_ln(l(0, 0)); });
  EXPECT_EQ(r.number, 1);
  EXPECT_EQ(r.message, "MathL.ln: negative or zero argument");
  r = raised([] { MathCL_power(l(0, 0), -1.0); });
  EXPECT_EQ(r.number, 4);
  EXPECT_EQ(r.message, "MathL.power: negative or zero base");
}

// The procedures of two arguments with each argument a NaN (a NaN in either
// part), invalid or valid. The base test of log comes first whatever z is;
// after it a NaN yields (NaN, NaN), and no step that the other argument
// would make raise or trap is reached. "invalid" covers what fails on its
// own or in a callee: base <= 0 or 1.0 (a zero divisor for KRT_DIVL_F) and
// z zero (MathL's ln of 0) for log; a zero base with an exponent <= 0 (MathL's
// power of 0) for power; z2 = i z1 (trap 10 of CPLX_LDIV) and z2 = -i z1 (ln
// of 0) for arctan2.
TEST_F(MathCL, NaNAgainstTheOtherArgument) {
  const double n = NAN;
  const KRT_LONGCOMPLEX nan_re = l(n, 0), nan_im = l(0, n), nans = l(n, n), zero = l(0, 0);
  const std::string base0 = "MathCL.log: negative or zero base", ln1 = "MathL.ln: negative or zero argument",
                    power4 = "MathL.power: negative or zero base";
  enum Proc { LOG, POWER, ARCTAN2 };
  struct Case {
    Proc proc;
    KRT_LONGCOMPLEX z;
    KRT_LONGCOMPLEX w;  // log and power: the real second argument in w.re
    int32_t number;     // -1: completes
    std::string message;
    cd result;  // when it completes and no argument is a NaN
  } cases[] = {
      {LOG, nan_re, l(2, 0), -1, "", {}},
      {LOG, nan_im, l(2, 0), -1, "", {}},
      {LOG, nans, l(n, 0), -1, "", {}},
      {LOG, nan_re, l(1, 0), -1, "", {}},  // no zero divisor
      {LOG, nan_im, l(1, 0), -1, "", {}},
      {LOG, nan_re, l(0, 0), 0, base0, {}},
      {LOG, nan_im, l(-2, 0), 0, base0, {}},
      {LOG, zero, l(n, 0), -1, "", {}},  // no ln of 0
      {LOG, l(2, 1), l(n, 0), -1, "", {}},
      {LOG, zero, l(2, 0), 1, ln1, {}},
      {LOG, zero, l(0, 0), 0, base0, {}},
      {LOG, zero, l(1, 0), 1, ln1, {}},
      {LOG, l(2, 1), l(1, 0), KRT_TRAP_realDivException, "float division by zero", {}},
      {LOG, l(8, 0), l(2, 0), -1, "", cd(3, 0)},
      {POWER, nan_re, l(2, 0), -1, "", {}},
      {POWER, nan_im, l(0, 0), -1, "", {}},
      {POWER, nan_re, l(-1, 0), -1, "", {}},
      {POWER, nans, l(n, 0), -1, "", {}},
      {POWER, zero, l(n, 0), -1, "", {}},  // no power of 0
      {POWER, l(1, 0), l(n, 0), -1, "", {}},
      {POWER, l(0, 1), l(n, 0), -1, "", {}},
      {POWER, zero, l(-1, 0), 4, power4, {}},
      {POWER, zero, l(0, 0), 4, power4, {}},
      {POWER, zero, l(2, 0), -1, "", cd(0, 0)},
      {POWER, l(0, 1), l(2, 0), -1, "", cd(-1, 0)},
      {ARCTAN2, nan_re, l(0, 1), -1, "", {}},  // (1, 0) there divides by zero
      {ARCTAN2, l(1, n), l(0, 1), -1, "", {}},
      {ARCTAN2, l(1, 0), nan_re, -1, "", {}},
      {ARCTAN2, l(1, 0), l(n, 1), -1, "", {}},
      {ARCTAN2, nan_im, l(0, -1), -1, "", {}},  // (1, 0) there takes ln of 0
      {ARCTAN2, nans, nans, -1, "", {}},
      {ARCTAN2, zero, nan_im, -1, "", {}},
      {ARCTAN2, l(1, 0), l(0, 1), KRT_TRAP_complexDivException, "complex division by zero", {}},
      {ARCTAN2, l(1, 0), l(0, -1), 1, ln1, {}},
      {ARCTAN2, l(1, 0), l(1, 0), -1, "", cd(M_PI / 4, 0)},
  };
  for (const Case &k : cases) {
    static const Case *now;
    static KRT_LONGCOMPLEX got;
    now = &k;
    got = l(0, 0);
    Raised r = raised([] {
      switch (now->proc) {
        case LOG: got = MathCL_log(now->z, now->w.re); break;
        case POWER: got = MathCL_power(now->z, now->w.re); break;
        case ARCTAN2: got = MathCL_arctan2(now->z, now->w); break;
      }
    });
    const char *names[] = {"log", "power", "arctan2"};
    std::ostringstream call;
    call << names[k.proc] << c(k.z) << " " << c(k.w);
    EXPECT_EQ(r.number, k.number) << call.str();
    EXPECT_EQ(r.message, k.message) << call.str();
    if (r.number != -1 || k.number != -1) continue;
    const bool any_nan = std::isnan(k.z.re) || std::isnan(k.z.im) || std::isnan(k.w.re) || std::isnan(k.w.im);
    if (any_nan) EXPECT_TRUE(std::isnan(got.re) && std::isnan(got.im)) << call.str() << " gave " << c(got);
    else EXPECT_TRUE(near(got, k.result)) << call.str();
  }
}

TEST_F(MathCL, AgreesWithTheCLibrary) {
  std::mt19937 rng(20261217);
  std::uniform_real_distribution<double> u(-3, 3);
  struct One {
    const char *name;
    KRT_LONGCOMPLEX (*mine)(KRT_LONGCOMPLEX);
    cd (*oracle)(cd);
  } ones[] = {
      {"sqrt", MathCL_sqrt, [](cd z) { return std::sqrt(z); }},
      {"exp", MathCL_exp, [](cd z) { return std::exp(z); }},
      {"ln", MathCL_ln, [](cd z) { return std::log(z); }},
      {"sin", MathCL_sin, [](cd z) { return std::sin(z); }},
      {"cos", MathCL_cos, [](cd z) { return std::cos(z); }},
      {"tan", MathCL_tan, [](cd z) { return std::tan(z); }},
      {"arcsin", MathCL_arcsin, [](cd z) { return std::asin(z); }},
      {"arccos", MathCL_arccos, [](cd z) { return std::acos(z); }},
      {"arctan", MathCL_arctan, [](cd z) { return std::atan(z); }},
      {"sinh", MathCL_sinh, [](cd z) { return std::sinh(z); }},
      {"cosh", MathCL_cosh, [](cd z) { return std::cosh(z); }},
      {"tanh", MathCL_tanh, [](cd z) { return std::tanh(z); }},
      {"arcsinh", MathCL_arcsinh, [](cd z) { return std::asinh(z); }},
      {"arccosh", MathCL_arccosh, [](cd z) { return cd(0, 1) * std::acos(z); }},
      {"arctanh", MathCL_arctanh, [](cd z) { return std::atanh(z); }},
  };
  for (int k = 0; k < 2000; k++) {
    // Off the axes, where the cuts lie.
    cd z(u(rng), u(rng));
    if (std::abs(z.real()) < 0.05 || std::abs(z.imag()) < 0.05) continue;
    for (const One &o : ones) ASSERT_TRUE(near(o.mine(l(z)), o.oracle(z))) << o.name << z;
    const double p = u(rng), base = std::abs(u(rng)) + 1.5;
    ASSERT_TRUE(near(MathCL_power(l(z), p), std::pow(z, p))) << z << "^" << p;
    ASSERT_TRUE(near(MathCL_log(l(z), base), std::log(z) / std::log(base))) << z;
    ASSERT_NEAR(MathCL_abs(l(z)), std::abs(z), 1e-15 * std::abs(z));
    const cd w(u(rng), u(rng));
    if (std::abs(w.real()) > 0.05 && std::abs(w.imag()) > 0.05) {
      ASSERT_TRUE(near(MathCL_arctan2(l(z), l(w)), std::atan(z / w))) << z << w;
    }
  }
}

}  // namespace
