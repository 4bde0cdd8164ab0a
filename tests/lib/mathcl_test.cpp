// MathCL: the listed edge cases, the base test, MathL's errors coming
// through, and random arguments against the C library's complex functions
// within a relative tolerance of 1E-9 (away from the branch cuts, where the
// two may choose different sides).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <random>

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
