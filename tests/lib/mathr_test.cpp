// MathR: the listed edge cases, every error number and message, the module
// descriptor, and random arguments against libm: functions the module takes
// from libm must agree exactly with the double function rounded to REAL,
// those it computes in extended precision within one unit in the last place.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "lib_test.h"

namespace {

class MathR : public testing::Test {
 protected:
  static void SetUpTestSuite() { MathR_BEGIN(); }
};

// A double rounded to double, then to REAL.
float real(double d) {
  volatile double v = d;
  return float(v);
}

bool same(float a, float b) { return memcmp(&a, &b, sizeof a) == 0; }

// Distance in units of the last place between two finite floats or two
// equal specials.
uint32_t ulps(float a, float b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) ? 0 : UINT32_MAX;
  auto key = [](float f) {
    int32_t i;
    memcpy(&i, &f, sizeof i);
    return i < 0 ? int64_t(INT32_MIN) - i : int64_t(i);
  };
  const int64_t d = key(a) - key(b);
  return uint32_t(d < 0 ? -d : d);
}

const float next_above_one = std::nextafter(1.0f, 2.0f);
const float below_one = std::nextafter(1.0f, 0.0f);

TEST_F(MathR, Registration) {
  EXPECT_TRUE(registered(&MathR_desc));
  EXPECT_STREQ(MathR_desc.name, "MathR");
  EXPECT_EQ(MathR_desc.offs[0], 1u);
  EXPECT_EQ(static_cast<void **>(MathR_desc.cmds)[0], nullptr);
  EXPECT_EQ(static_cast<void **>(MathR_desc.cnms)[0], nullptr);
  EXPECT_EQ(MathR_desc.types, nullptr);
  KRT_ModuleDesc *before = KRT_MODULES;
  MathR_BEGIN();  // once only
  EXPECT_EQ(KRT_MODULES, before);
}

TEST_F(MathR, ErrorsAndMessages) {
  struct Case {
    float (*call)();
    int32_t number;
    const char *message;
  } cases[] = {
      {[] { return MathR_sqrt(-1e-45f); }, 0, "MathR.sqrt: negative argument"},
      {[] { return MathR_ln(0.0f); }, 1, "MathR.ln: negative or zero argument"},
      {[] { return MathR_ln(-2.0f); }, 1, "MathR.ln: negative or zero argument"},
      {[] { return MathR_arcsin(next_above_one); }, 2, "MathR.arcsin: argument is not in range -1.0 .. 1.0"},
      {[] { return MathR_arcsin(-next_above_one); }, 2, "MathR.arcsin: argument is not in range -1.0 .. 1.0"},
      {[] { return MathR_arccos(-next_above_one); }, 3, "MathR.arccos: argument is not in range -1.0 .. 1.0"},
      {[] { return MathR_power(0.0f, 2.0f); }, 4, "MathR.power: negative or zero base"},
      {[] { return MathR_power(-8.0f, 3.0f); }, 4, "MathR.power: negative or zero base"},
      {[] { return MathR_log(-1.0f, -1.0f); }, 5, "MathR.log: negative or zero base"},
      {[] { return MathR_log(0.0f, 2.0f); }, 6, "MathR.log: negative or zero argument"},
      {[] { return MathR_arctan2(0.0f, 0.0f); }, 7, "MathR.arctan2: zero arguments"},
      {[] { return MathR_arctan2(-0.0f, 0.0f); }, 7, "MathR.arctan2: zero arguments"},
      {[] { return MathR_arccosh(below_one); }, 8, "MathR.arccosh: argument is less then 1.0"},
      {[] { return MathR_arctanh(1.0f); }, 9, "MathR.arctanh: argument is not in range 0.0 .. 1.0"},
      {[] { return MathR_arctanh(-0.5f); }, 9, "MathR.arctanh: argument is not in range 0.0 .. 1.0"},
  };
  for (const Case &c : cases) {
    Raised r = raised([&] { c.call(); });
    EXPECT_EQ(r.number, c.number) << c.message;
    EXPECT_EQ(r.message, c.message);
  }
  // The zero divisor of log to the base 1 goes to the checked division.
  Raised r = raised([] { MathR_log(2.0f, 1.0f); });
  EXPECT_EQ(r.number, KRT_TRAP_realDivException);
}

TEST_F(MathR, EdgeCases) {
  EXPECT_TRUE(same(MathR_sqrt(-0.0f), -0.0f));
  EXPECT_EQ(MathR_arcsin(1.0f), float(asin(1.0)));
  EXPECT_EQ(MathR_arccos(-1.0f), float(acos(-1.0)));
  EXPECT_EQ(MathR_log(8.0f, 2.0f), 3.0f);
  EXPECT_EQ(MathR_arctan2(1.0f, 0.0f), 0.0f);
  EXPECT_EQ(MathR_arctan2(0.0f, 1.0f), float(M_PI / 2));
  EXPECT_EQ(MathR_arctan2(-1.0f, 0.0f), float(M_PI));
  EXPECT_EQ(MathR_round(2.5f), 3.0f);
  EXPECT_EQ(MathR_round(-2.5f), -2.0f);
  EXPECT_EQ(MathR_round(-2.6f), -3.0f);
  EXPECT_EQ(MathR_round(0.49999997f), 0.0f);
  EXPECT_EQ(MathR_round(-0.5f), 0.0f);
  EXPECT_EQ(MathR_arccosh(1.0f), 0.0f);
  EXPECT_TRUE(same(MathR_arctanh(0.0f), 0.0f));
  EXPECT_TRUE(same(MathR_arctanh(-0.0f), -0.0f));
  EXPECT_EQ(MathR_arcsinh(-1.0f), -MathR_arcsinh(1.0f));
  EXPECT_TRUE(same(MathR_arcsinh(-0.0f), -0.0f));
  // The formula gives infinity over infinity there; the limit is meant.
  EXPECT_TRUE(same(MathR_arcsinh(INFINITY), INFINITY));
  EXPECT_TRUE(same(MathR_arcsinh(-INFINITY), -INFINITY));
  EXPECT_EQ(MathR_arcsinh(3.0e38f), float(asinh(3.0e38)));
  // Outside the tests libm's result comes through.
  EXPECT_EQ(MathR_exp(1000.0f), INFINITY);
  EXPECT_EQ(MathR_power(2.0f, 1000.0f), INFINITY);
}

TEST_F(MathR, NaNPassesEveryTest) {
  const float n = NAN;
  float (*one[])(float) = {MathR_sqrt,    MathR_exp,     MathR_ln,      MathR_sin,    MathR_cos,
                           MathR_tan,     MathR_arcsin,  MathR_arccos,  MathR_arctan, MathR_round,
                           MathR_sinh,    MathR_cosh,    MathR_tanh,    MathR_arcsinh,
                           MathR_arccosh, MathR_arctanh};
  for (auto f : one) {
    Raised r = raised([&] { EXPECT_TRUE(std::isnan(f(n))); });
    EXPECT_EQ(r.number, -1);
  }
}

// The procedures of two arguments with each argument a NaN, invalid or
// valid. A NaN fails no test, but the other argument's tests are still made
// in their order; once they have passed, a NaN yields NaN and no later step
// raises or traps. "invalid" covers what would fail on its own: a failed
// test, or log's base 1.0, which makes a zero divisor for KRT_DIVR_F. The
// exponent of power and a single argument of arctan2 have no invalid value.
TEST_F(MathR, NaNAgainstTheOtherArgument) {
  const float n = NAN;
  const std::string base5 = "MathR.log: negative or zero base", arg6 = "MathR.log: negative or zero argument",
                    power4 = "MathR.power: negative or zero base", zero7 = "MathR.arctan2: zero arguments",
                    div0 = "float division by zero";
  struct Case {
    const char *name;
    float (*f)(float, float);
    float a, b;
    int32_t number;  // -1: completes
    std::string message;
    float result;  // when it completes; NaN for a NaN
  } cases[] = {
      {"power", MathR_power, n, 2.0f, -1, "", n},
      {"power", MathR_power, n, 0.0f, -1, "", n},  // libm: 1
      {"power", MathR_power, n, n, -1, "", n},
      {"power", MathR_power, 2.0f, n, -1, "", n},
      {"power", MathR_power, 1.0f, n, -1, "", n},  // libm: 1
      {"power", MathR_power, 0.0f, n, 4, power4, 0},
      {"power", MathR_power, -8.0f, n, 4, power4, 0},
      {"power", MathR_power, -8.0f, 2.0f, 4, power4, 0},
      {"power", MathR_power, 2.0f, 3.0f, -1, "", 8.0f},
      {"log", MathR_log, n, 2.0f, -1, "", n},
      {"log", MathR_log, n, 1.0f, -1, "", n},  // no zero divisor
      {"log", MathR_log, n, n, -1, "", n},
      {"log", MathR_log, n, -1.0f, 5, base5, 0},
      {"log", MathR_log, n, 0.0f, 5, base5, 0},
      {"log", MathR_log, 8.0f, n, -1, "", n},
      {"log", MathR_log, 1.0f, n, -1, "", n},
      {"log", MathR_log, 0.0f, n, 6, arg6, 0},
      {"log", MathR_log, -1.0f, n, 6, arg6, 0},
      {"log", MathR_log, -1.0f, -1.0f, 5, base5, 0},
      {"log", MathR_log, 0.0f, 1.0f, 6, arg6, 0},
      {"log", MathR_log, 8.0f, -1.0f, 5, base5, 0},
      {"log", MathR_log, 0.0f, 2.0f, 6, arg6, 0},
      {"log", MathR_log, 2.0f, 1.0f, KRT_TRAP_realDivException, div0, 0},
      {"log", MathR_log, 8.0f, 2.0f, -1, "", 3.0f},
      {"arctan2", MathR_arctan2, n, 0.0f, -1, "", n},
      {"arctan2", MathR_arctan2, 0.0f, n, -1, "", n},
      {"arctan2", MathR_arctan2, -0.0f, n, -1, "", n},
      {"arctan2", MathR_arctan2, n, 1.0f, -1, "", n},
      {"arctan2", MathR_arctan2, 1.0f, n, -1, "", n},
      {"arctan2", MathR_arctan2, n, n, -1, "", n},
      {"arctan2", MathR_arctan2, 0.0f, 0.0f, 7, zero7, 0},
      {"arctan2", MathR_arctan2, 0.0f, 1.0f, -1, "", float(M_PI / 2)},
  };
  for (const Case &c : cases) {
    static float got;
    got = 0;
    Raised r = raised([&] { got = c.f(c.a, c.b); });
    const std::string call = std::string(c.name) + "(" + std::to_string(c.a) + ", " + std::to_string(c.b) + ")";
    EXPECT_EQ(r.number, c.number) << call;
    EXPECT_EQ(r.message, c.message) << call;
    if (r.number != -1 || c.number != -1) continue;
    if (std::isnan(c.result)) {
      EXPECT_TRUE(std::isnan(got)) << call << " gave " << got;
    } else {
      EXPECT_EQ(got, c.result) << call;
    }
  }
}

// A REAL of random bits in [low, high], finite.
struct Draw {
  std::mt19937 rng{20261217};
  float any() {
    for (;;) {
      const uint32_t bits = rng();
      float f;
      memcpy(&f, &bits, sizeof f);
      if (std::isfinite(f)) return f;
    }
  }
  float in(float low, float high) {
    for (;;) {
      float f = rng() % 2 ? any() : low + float(std::uniform_real_distribution<double>(0, 1)(rng)) * (high - low);
      if (f >= low && f <= high) return f;
    }
  }
};

TEST_F(MathR, AgreesWithLibm) {
  Draw d;
  // ulp 0: taken from libm, must agree bit for bit; 1: computed in extended
  // precision.
  struct Row {
    const char *name;
    float (*mine)(float);
    double (*libm)(double);
    float low, high;
    uint32_t ulp;
  } rows[] = {
      {"exp", MathR_exp, exp, -104, 89, 0},          {"ln", MathR_ln, log, 1e-45f, 3e38f, 0},
      {"sin", MathR_sin, sin, -3e38f, 3e38f, 0},     {"cos", MathR_cos, cos, -3e38f, 3e38f, 0},
      {"tan", MathR_tan, tan, -3e38f, 3e38f, 0},     {"arcsin", MathR_arcsin, asin, -1, 1, 0},
      {"arccos", MathR_arccos, acos, -1, 1, 0},      {"sinh", MathR_sinh, sinh, -90, 90, 0},
      {"cosh", MathR_cosh, cosh, -90, 90, 0},        {"tanh", MathR_tanh, tanh, -3e38f, 3e38f, 0},
      {"sqrt", MathR_sqrt, sqrt, 0, 3e38f, 1},       {"arctan", MathR_arctan, atan, -3e38f, 3e38f, 1},
      {"arcsinh", MathR_arcsinh, asinh, -3e38f, 3e38f, 1}, {"arccosh", MathR_arccosh, acosh, 1, 3e38f, 1},
      {"arctanh", MathR_arctanh, atanh, 0, below_one, 1},
  };
  for (const Row &row : rows)
    for (int k = 0; k < 3000; k++) {
      float x = d.in(row.low, row.high);
      // Now and then a tiny argument, for ln(1 + y) by FYL2XP1.
      if (k % 4 == 0 && x * 1e-30f >= row.low && x * 1e-30f <= row.high) x *= 1e-30f;
      const float got = row.mine(x), want = real(row.libm(x));
      if (row.ulp == 0) ASSERT_TRUE(same(got, want)) << row.name << "(" << x << ")";
      else ASSERT_LE(ulps(got, want), row.ulp) << row.name << "(" << x << ")";
    }
  for (int k = 0; k < 3000; k++) {
    const float b = d.in(1e-45f, 3e38f), p = d.in(-300, 300), x = d.any(), y = d.any();
    ASSERT_TRUE(same(MathR_power(b, p), real(pow(double(b), double(p))))) << b << " " << p;
    if (x != 0 || y != 0) {
      ASSERT_LE(ulps(MathR_arctan2(x, y), real(atan2(double(y), double(x)))), 1u) << x << " " << y;
    }
    const float r = d.any();
    ASSERT_EQ(MathR_round(r), float(floor(double(r) + 0.5))) << r;
  }
}

}  // namespace
