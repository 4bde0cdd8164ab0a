// COMPLEX and LONGCOMPLEX arithmetic, powers and the native functions: the
// listed edge cases, component results against the x87 evaluation rounded
// once to the component type, and powers against the C library's complex
// power within a tolerance.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <random>

#include "krt_rts.h"

extern "C" int32_t arith_trap_of(void (*body)(void *), void *argument);

namespace {

template <class F>
int32_t trap_of(F f) {
  return arith_trap_of([](void *p) { (*static_cast<F *>(p))(); }, &f);
}

typedef long double ext;

KRT_COMPLEX c(float re, float im) { return {re, im}; }
KRT_LONGCOMPLEX l(double re, double im) { return {re, im}; }

// Bit-for-bit equality, so that -0 differs from +0 and a NaN from a number.
bool same(float a, float b) { return memcmp(&a, &b, sizeof a) == 0; }
bool same(double a, double b) { return memcmp(&a, &b, sizeof a) == 0; }
template <class C>
bool same(C a, C b) {
  return same(a.re, b.re) && same(a.im, b.im);
}

TEST(Complex, EdgeCases) {
  KRT_COMPLEX q = CPLX_DIV(c(2, 4), c(0, 2));
  EXPECT_TRUE(same(q, c(2, -1)));
  KRT_LONGCOMPLEX lq = CPLX_LDIV(l(2, 4), l(0, 2));
  EXPECT_TRUE(same(lq, l(2, -1)));

  KRT_COMPLEX n = CPLX_NEG(c(0, 0));
  EXPECT_TRUE(std::signbit(n.re) && std::signbit(n.im) && n.re == 0 && n.im == 0);
  KRT_LONGCOMPLEX ln = CPLX_LNEG(l(0, -0.0));
  EXPECT_TRUE(same(ln, l(-0.0, 0.0)));
  EXPECT_EQ(CPLX_CMP(c(-0.0f, 0), c(0, 0)), 0);
  EXPECT_EQ(CPLX_LCMP(l(0, -0.0), l(0, 0)), 0);
  EXPECT_EQ(CPLX_CMP(c(1, 2), c(1, 3)), 1);
  EXPECT_EQ(CPLX_CMP(c(NAN, 0), c(NAN, 0)), 1);
  EXPECT_EQ(CPLX_LCMP(l(1, NAN), l(1, NAN)), 1);
  EXPECT_TRUE(same(CPLX_L(c(0.1f, -0.0f)), l(double(0.1f), -0.0)));

  EXPECT_EQ(KRT_EXPRI(2, 8), 256.0);
  EXPECT_EQ(KRT_EXPRI(2, 9), 512.0);
  EXPECT_EQ(KRT_EXPRI(2, -1), 0.5);
  EXPECT_EQ(KRT_EXPRI(0, 0), 1.0);
  EXPECT_TRUE(same(KRT_EXPCI(c(0, 1), 2), c(-1, 0)));
  EXPECT_TRUE(same(KRT_EXPCI(c(0, 0), 0), c(1, 0)));
  EXPECT_TRUE(same(KRT_EXPCI(c(-3.5f, 7), 0), c(1, 0)));
  EXPECT_TRUE(same(KRT_EXPLI(l(NAN, 7), 0), l(1, 0)));
  EXPECT_TRUE(same(KRT_EXPCR(c(0, 0), 2.5), c(0, 0)));
  EXPECT_TRUE(same(KRT_EXPCR(c(0, 0), 0), c(1, 0)));
  EXPECT_TRUE(same(KRT_EXPLR(l(0, 0), 2.5), l(0, 0)));
  EXPECT_TRUE(same(KRT_EXPLR(l(0, 0), 0), l(1, 0)));

  EXPECT_EQ(KRT_reml(-7, 2), -1.0);
  EXPECT_EQ(KRT_reml(7, -2), 1.0);
  EXPECT_EQ(KRT_reml(7.5, 2), 1.5);
  EXPECT_DOUBLE_EQ(KRT_arctan2l(1, -1), 3 * std::atan(1.0));
  EXPECT_EQ(KRT_arctan2l(0, -1), std::atan2(0.0, -1.0));
  int32_t e = 0;
  EXPECT_EQ(KRT_frexp(8, &e), 0.5);
  EXPECT_EQ(e, 4);
  EXPECT_EQ(KRT_frexp(-0.375, &e), -0.75);
  EXPECT_EQ(e, -1);
}

TEST(Complex, ZeroDivisorTraps) {
  EXPECT_EQ(trap_of([] { CPLX_DIV(c(1, 1), c(0, 0)); }), KRT_TRAP_complexDivException);
  EXPECT_EQ(trap_of([] { CPLX_DIV(c(0, 0), c(-0.0f, 0)); }), KRT_TRAP_complexDivException);
  EXPECT_EQ(trap_of([] { CPLX_LDIV(l(1, 1), l(0, 0)); }), KRT_TRAP_complexDivException);
  // The squared modulus is formed in the component type: it underflows to 0
  // for a REAL divisor of 1e-30 but not for a LONGREAL one.
  EXPECT_EQ(trap_of([] { CPLX_DIV(c(1, 1), c(1e-30f, 0)); }), KRT_TRAP_complexDivException);
  EXPECT_EQ(trap_of([] { CPLX_LDIV(l(1, 1), l(1e-30, 0)); }), -1);
  EXPECT_EQ(trap_of([] { CPLX_DIV(c(1, 1), c(0, 1e-10f)); }), -1);
}

// Random components over a wide range of magnitudes and both signs.
template <class T>
T random_component(std::mt19937 &rng) {
  std::uniform_real_distribution<double> mantissa(-1, 1);
  std::uniform_int_distribution<int> exponent(-20, 20);
  if (rng() % 16 == 0) return T(0);
  return T(std::ldexp(mantissa(rng), exponent(rng)));
}

// Each component is the exact x87 evaluation rounded once where stored.
TEST(Complex, ComponentsRoundedOnce) {
  std::mt19937 rng(4301);
  for (int i = 0; i < 200000; i++) {
    const KRT_COMPLEX a = c(random_component<float>(rng), random_component<float>(rng));
    const KRT_COMPLEX b = c(random_component<float>(rng), random_component<float>(rng));
    volatile float re, im;
    re = ext(a.re) * b.re - ext(a.im) * b.im;
    im = ext(a.re) * b.im + ext(a.im) * b.re;
    ASSERT_TRUE(same(CPLX_MUL(a, b), c(re, im))) << i;
    re = ext(a.re) + b.re;
    im = ext(a.im) + b.im;
    ASSERT_TRUE(same(CPLX_ADD(a, b), c(re, im))) << i;
    re = ext(a.re) - b.re;
    im = ext(a.im) - b.im;
    ASSERT_TRUE(same(CPLX_SUB(a, b), c(re, im))) << i;
    ASSERT_TRUE(same(CPLX_NEG(a), c(-a.re, -a.im)));
    ASSERT_EQ(CPLX_CMP(a, b), (a.re == b.re && a.im == b.im) ? 0 : 1);
    ASSERT_EQ(CPLX_CMP(a, a), 0);
    if (b.re != 0 || b.im != 0) {
      volatile float d = ext(b.re) * b.re + ext(b.im) * b.im;
      if (d != 0) {
        volatile float nr = ext(a.re) * b.re + ext(a.im) * b.im;
        volatile float ni = ext(a.im) * b.re - ext(a.re) * b.im;
        re = ext(nr) / d;
        im = ext(ni) / d;
        ASSERT_TRUE(same(CPLX_DIV(a, b), c(re, im))) << i;
      }
    }

    const KRT_LONGCOMPLEX la = l(random_component<double>(rng), random_component<double>(rng));
    const KRT_LONGCOMPLEX lb = l(random_component<double>(rng), random_component<double>(rng));
    volatile double lre, lim;
    lre = ext(la.re) * lb.re - ext(la.im) * lb.im;
    lim = ext(la.re) * lb.im + ext(la.im) * lb.re;
    ASSERT_TRUE(same(CPLX_LMUL(la, lb), l(lre, lim))) << i;
    lre = ext(la.re) + lb.re;
    lim = ext(la.im) + lb.im;
    ASSERT_TRUE(same(CPLX_LADD(la, lb), l(lre, lim))) << i;
    lre = ext(la.re) - lb.re;
    lim = ext(la.im) - lb.im;
    ASSERT_TRUE(same(CPLX_LSUB(la, lb), l(lre, lim))) << i;
    if (lb.re != 0 || lb.im != 0) {
      volatile double d = ext(lb.re) * lb.re + ext(lb.im) * lb.im;
      volatile double nr = ext(la.re) * lb.re + ext(la.im) * lb.im;
      volatile double ni = ext(la.im) * lb.re - ext(la.re) * lb.im;
      lre = ext(nr) / d;
      lim = ext(ni) / d;
      ASSERT_TRUE(same(CPLX_LDIV(la, lb), l(lre, lim))) << i;
    }
    ASSERT_TRUE(same(CPLX_L(a), l(a.re, a.im)));
  }
}

// Powers 0 to 8 are that many products from 1, each rounded to the type;
// every other power is pow or the polar real power.
TEST(Powers, SmallPowersAreRepeatedProducts) {
  std::mt19937 rng(4302);
  std::uniform_real_distribution<double> u(-3, 3);
  for (int i = 0; i < 20000; i++) {
    const double x = u(rng);
    volatile double p = 1;
    for (int32_t n = 0; n <= 8; n++) {
      ASSERT_TRUE(same(KRT_EXPRI(x, n), double(p))) << x << "^" << n;
      p = p * x;
    }
    for (int32_t n : {9, 10, 17, -1, -2, -9, INT32_MIN})
      ASSERT_TRUE(same(KRT_EXPRI(x, n), std::pow(x, double(n)))) << x << "^" << n;

    const KRT_COMPLEX z = c(float(u(rng)), float(u(rng)));
    const KRT_LONGCOMPLEX lz = l(u(rng), u(rng));
    KRT_COMPLEX w = c(1, 0);
    KRT_LONGCOMPLEX lw = l(1, 0);
    for (int32_t n = 0; n <= 8; n++) {
      ASSERT_TRUE(same(KRT_EXPCI(z, n), w)) << n;
      ASSERT_TRUE(same(KRT_EXPLI(lz, n), lw)) << n;
      w = CPLX_MUL(w, z);
      lw = CPLX_LMUL(lw, lz);
    }
    for (int32_t n : {9, 12, -1, -3}) {
      ASSERT_TRUE(same(KRT_EXPCI(z, n), KRT_EXPCR(z, n))) << n;
      ASSERT_TRUE(same(KRT_EXPLI(lz, n), KRT_EXPLR(lz, n))) << n;
    }
  }
}

// |got - want| within `tolerance` of |want|, component-wise.
template <class T>
::testing::AssertionResult near(T got_re, T got_im, std::complex<double> want, double tolerance) {
  const double scale = std::abs(want) + 1e-300;
  const double err = std::abs(std::complex<double>(got_re, got_im) - want) / scale;
  if (err <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << got_re << ", " << got_im << ") vs " << want
                                       << ": relative error " << err;
}

// The reference is the library's double-precision complex power of the same
// base. REAL results must agree within 1e-6 of the modulus (16 units in the
// last place; up to eight rounded products, or the rounded modulus, cosine
// and sine, stay near 4), LONGREAL results within 5e-14 (the angle p arg z
// carries an error proportional to the power in both forms).
TEST(Powers, AgainstLibraryComplexPower) {
  std::mt19937 rng(4303);
  std::uniform_real_distribution<double> u(-2, 2);
  for (int i = 0; i < 20000; i++) {
    double re = u(rng), im = u(rng);
    if (std::hypot(re, im) < 0.25) continue;
    const KRT_COMPLEX z = c(float(re), float(im));
    const KRT_LONGCOMPLEX lz = l(re, im);
    const std::complex<double> zf(z.re, z.im);  // the REAL base, exactly
    const std::complex<double> zd(re, im);
    const int32_t n = int32_t(rng() % 41) - 20;
    const double p = u(rng) * 8;

    KRT_COMPLEX r = KRT_EXPCI(z, n);
    ASSERT_TRUE(near(r.re, r.im, std::pow(zf, double(n)), 1e-6)) << n;
    r = KRT_EXPCR(z, p);
    ASSERT_TRUE(near(r.re, r.im, std::pow(zf, p), 1e-6)) << p;
    KRT_LONGCOMPLEX lr = KRT_EXPLI(lz, n);
    ASSERT_TRUE(near(lr.re, lr.im, std::pow(zd, double(n)), 5e-14)) << n;
    lr = KRT_EXPLR(lz, p);
    ASSERT_TRUE(near(lr.re, lr.im, std::pow(zd, p), 5e-14)) << p;

    // The second set of names gives the same bits.
    ASSERT_TRUE(same(KRT__EXPCI(z, n), KRT_EXPCI(z, n)));
    ASSERT_TRUE(same(KRT__EXPLI(lz, n), KRT_EXPLI(lz, n)));
    ASSERT_TRUE(same(KRT__EXPCR(z, p), KRT_EXPCR(z, p)));
    ASSERT_TRUE(same(KRT__EXPLR(lz, p), KRT_EXPLR(lz, p)));
  }
}

TEST(Native, AgainstLibrary) {
  std::mt19937 rng(4304);
  std::uniform_real_distribution<double> u(-100, 100);
  for (int i = 0; i < 100000; i++) {
    const double a = u(rng), b = u(rng);
    ASSERT_TRUE(same(KRT_reml(a, b), std::fmod(a, b)));
    const double r = KRT_reml(a, b);
    ASSERT_TRUE(std::fabs(r) < std::fabs(b) && (r == 0 || std::signbit(r) == std::signbit(a)));
    ASSERT_NEAR(KRT_arctan2l(a, b), std::atan2(a, b), 5e-16 * 4);
    int32_t e = 0;
    int e2 = 0;
    const double m = KRT_frexp(a, &e);
    ASSERT_TRUE(same(m, std::frexp(a, &e2)));
    ASSERT_EQ(e, e2);
  }
}

}  // namespace
