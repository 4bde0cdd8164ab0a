// 64-bit integers: the table of edge cases, then every entry against the
// compiler's own int64_t arithmetic over all pairs of boundary values and
// millions of seeded random operands.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "krt_rts.h"

namespace {

// The casts through uint64_t split v by its two's-complement bits, so -1 becomes low 0xFFFFFFFF
// and high 0xFFFFFFFF; value_of below puts the two words back together.
KRT_INT64 pair_of(int64_t v) { return {uint32_t(uint64_t(v)), uint32_t(uint64_t(v) >> 32)}; }
int64_t value_of(KRT_INT64 p) { return int64_t((uint64_t(p.high) << 32) | p.low); }

TEST(Int64, EdgeCases) {
  KRT_INT64 r;
  // INTTO64 sign-extends, so -1 fills both words; CARDTO64 zero-extends, so the same bit pattern
  // leaves the high word 0.
  KRT_INTTO64(&r, -1);
  EXPECT_EQ(r.low, 4294967295u);
  EXPECT_EQ(r.high, 4294967295u);
  KRT_CARDTO64(&r, 4294967295u);
  EXPECT_EQ(r.low, 4294967295u);
  EXPECT_EQ(r.high, 0u);

  r = {7, 7};
  // High 0x80000000 with low 0 is INT64_MIN, whose negation does not fit: the flag is 1 and r
  // keeps its earlier {7, 7}.
  EXPECT_EQ(KRT_UnMinus64(&r, 0, 2147483648u), 1);
  EXPECT_EQ(r.low, 7u);
  EXPECT_EQ(r.high, 7u);
  EXPECT_EQ(KRT_UnMinus64(&r, 0, 0), 0);
  EXPECT_EQ(value_of(r), 0);

  // INT64_MAX (low 0xFFFFFFFF, high 0x7FFFFFFF) plus 1 sets the flag and wraps to INT64_MIN; the
  // next case, -1 + 1, carries out of the high word but gives 0 with flag 0, so the flag reports
  // signed overflow, not carry.
  EXPECT_EQ(KRT_ADD64(&r, 4294967295u, 2147483647u, 1, 0), 1);
  EXPECT_EQ(r.low, 0u);
  EXPECT_EQ(r.high, 2147483648u);
  EXPECT_EQ(KRT_ADD64(&r, 0xFFFFFFFFu, 0xFFFFFFFFu, 1, 0), 0);
  EXPECT_EQ(value_of(r), 0);

  int32_t i = 0;
  // 2^31 with high word 0 does not fit in int32_t: flag 1, yet the low word is still stored; with
  // high 0xFFFFFFFF the same low word is -2^31 and fits.
  EXPECT_EQ(KRT_64TOINT(&i, 2147483648u, 0), 1);
  EXPECT_EQ(uint32_t(i), 2147483648u);
  EXPECT_EQ(KRT_64TOINT(&i, 2147483648u, 0xFFFFFFFFu), 0);
  EXPECT_EQ(i, INT32_MIN);
  uint32_t c = 0;
  EXPECT_EQ(KRT_64TOCARD(&c, 4294967295u, 0), 0);
  EXPECT_EQ(c, 4294967295u);
  EXPECT_EQ(KRT_64TOCARD(&c, 0xFFFFFFFFu, 0xFFFFFFFFu), 1);

  // (2^31-1)(2^32-1) = 2^63 - 2^32 - 2^31 + 1, which is high 0x7FFFFFFE and low 0x80000001;
  // -2^31(2^32-1) = -2^63 + 2^31 gives 0x80000000 in both words.
  KRT_MUL64(&r, 2147483647, 4294967295u);
  EXPECT_EQ(r.high, 2147483646u);
  EXPECT_EQ(r.low, 2147483649u);
  KRT_MUL64(&r, INT32_MIN, 4294967295u);
  EXPECT_EQ(r.high, 2147483648u);
  EXPECT_EQ(r.low, 2147483648u);

  // -1 against 0 gives -1, so the high words compare signed; 2^32 against 4294967295 gives 1, so
  // the high word decides before the low.
  EXPECT_EQ(KRT_CMP64(0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0), -1);
  EXPECT_EQ(KRT_CMP64(0, 1, 0xFFFFFFFFu, 0), 1);
  EXPECT_EQ(KRT_CMP64(5, 9, 5, 9), 0);
  EXPECT_EQ(KRT_IsNeg64(0, 0x80000000u), 1);
  EXPECT_EQ(KRT_IsNeg64(0xFFFFFFFFu, 0x7FFFFFFFu), 0);
}

// Checks every entry that takes one or two 64-bit operands against int64_t;
// returns false (after reporting) at the first difference.
bool check_pair(int64_t a, int64_t b) {
  const KRT_INT64 pa = pair_of(a), pb = pair_of(b);
  // A recognisable result preset shows whether an entry wrote its result; UnMinus64 must leave it
  // untouched on overflow.
  const KRT_INT64 sentinel = {0xDEADBEEFu, 0xFEEDFACEu};
  KRT_INT64 r = sentinel;

  int64_t sum;
  // The GCC/Clang builtin yields the wrapped sum and the signed-overflow flag that ADD64 must both
  // match.
  const bool sum_overflow = __builtin_add_overflow(a, b, &sum);
  const KRT_BOOLEAN add_flag = KRT_ADD64(&r, pa.low, pa.high, pb.low, pb.high);
  if (value_of(r) != sum || add_flag != sum_overflow) {
    ADD_FAILURE() << "ADD64 " << a << " + " << b << " gave " << value_of(r) << " flag "
                  << int(add_flag);
    return false;
  }

  const int32_t cmp = KRT_CMP64(pa.low, pa.high, pb.low, pb.high);
  // (a > b) - (a < b) turns the ordering into -1, 0 or 1.
  if (cmp != (a > b) - (a < b)) {
    ADD_FAILURE() << "CMP64 " << a << " ? " << b << " gave " << cmp;
    return false;
  }

  r = sentinel;
  const KRT_BOOLEAN neg_flag = KRT_UnMinus64(&r, pa.low, pa.high);
  const bool neg_overflow = a == INT64_MIN;
  // On overflow the expected result is the sentinel itself, since nothing may be written.
  const int64_t neg_want = neg_overflow ? value_of(sentinel) : -a;
  if (neg_flag != neg_overflow || value_of(r) != neg_want) {
    ADD_FAILURE() << "UnMinus64 " << a << " gave " << value_of(r) << " flag " << int(neg_flag);
    return false;
  }

  if (KRT_IsNeg64(pa.low, pa.high) != (a < 0 ? 1 : 0)) {
    ADD_FAILURE() << "IsNeg64 " << a;
    return false;
  }

  int32_t as_int = 0;
  const KRT_BOOLEAN int_flag = KRT_64TOINT(&as_int, pa.low, pa.high);
  // Whether or not the value fits, the stored int must be exactly the low word.
  if (int_flag != (a < INT32_MIN || a > INT32_MAX) || uint32_t(as_int) != pa.low) {
    ADD_FAILURE() << "64TOINT " << a;
    return false;
  }

  uint32_t as_card = 0;
  const KRT_BOOLEAN card_flag = KRT_64TOCARD(&as_card, pa.low, pa.high);
  if (card_flag != (a < 0 || a > int64_t(UINT32_MAX)) || as_card != pa.low) {
    ADD_FAILURE() << "64TOCARD " << a;
    return false;
  }

  // The 32-bit entries on the low words of the operands.
  const int32_t x = int32_t(pa.low);
  const uint32_t y = pb.low;
  KRT_MUL64(&r, x, y);
  // Every product fits in int64_t: its extremes are -2^63 + 2^31 and (2^31-1)(2^32-1).
  if (value_of(r) != int64_t(x) * int64_t(y)) {
    ADD_FAILURE() << "MUL64 " << x << " * " << y << " gave " << value_of(r);
    return false;
  }
  KRT_INTTO64(&r, x);
  if (value_of(r) != int64_t(x)) {
    ADD_FAILURE() << "INTTO64 " << x;
    return false;
  }
  KRT_CARDTO64(&r, y);
  if (value_of(r) != int64_t(y)) {
    ADD_FAILURE() << "CARDTO64 " << y;
    return false;
  }
  return true;
}

std::vector<int64_t> boundary_values() {
  const int64_t bases[] = {0,
                           1,
                           -1,
                           int64_t(1) << 15,
                           int64_t(1) << 16,
                           -(int64_t(1) << 16),
                           int64_t(1) << 31,
                           -(int64_t(1) << 31),
                           int64_t(1) << 32,
                           -(int64_t(1) << 32),
                           int64_t(1) << 48,
                           -(int64_t(1) << 48),
                           INT64_MAX,
                           INT64_MIN};
  std::vector<int64_t> values;
  // Each of the 14 bases with -1, 0 and +1 gives 42 values; the step is done in uint64_t, so
  // INT64_MAX + 1 wraps to INT64_MIN without signed overflow.
  for (int64_t base : bases)
    for (int d = -1; d <= 1; d++) values.push_back(int64_t(uint64_t(base) + uint64_t(int64_t(d))));
  return values;
}

TEST(Int64, BoundaryPairs) {
  const std::vector<int64_t> values = boundary_values();
  // All 42 × 42 = 1764 ordered pairs; the first mismatch ends the test, so one fault reports once.
  for (int64_t a : values)
    for (int64_t b : values)
      if (!check_pair(a, b)) return;
}

// Operands drawn from several shapes so that carries between the 16-bit
// digits and the sign boundaries are hit often.
int64_t random_operand(std::mt19937_64 &rng) {
  const uint64_t bits = rng();
  // The operand bits and the shape come from two separate draws, in this fixed order, so a seed
  // replays the same operands.
  switch (rng() % 6) {
    case 0:
      return int64_t(bits);  // anywhere
    case 1:
      return int64_t(int32_t(bits));  // a sign-extended 32-bit value
    case 2:
      return int64_t(uint32_t(bits));  // a zero-extended 32-bit value
    case 3:
      // Uniform over -65536 to 65535.
      return int64_t(bits % 131072) - 65536;  // small
    case 4: {  // near a power of two, either sign
      // The exponent is 0 to 62, so p is at most 2^62 and v = p-2 .. p+2 negates without overflow.
      const int64_t p = int64_t(uint64_t(1) << (bits % 63));
      const int64_t v = p + int64_t((bits >> 8) % 5) - 2;
      return (bits >> 20) & 1 ? -v : v;
    }
    default: {  // digits of 0 and 0xFFFF, so that carries run through
      uint64_t v = 0;
      // Digit i is 0xFFFF if bit i is set, else bit 8+i as 0 or 1; with bits 0 and 2 set and bit 9
      // set the value is 0x0000FFFF0001FFFF.
      for (int i = 0; i < 4; i++) v |= uint64_t((bits >> i) & 1 ? 0xFFFF : (bits >> (8 + i)) & 1) << (16 * i);
      return int64_t(v);
    }
  }
}

TEST(Int64, RandomDifferential) {
  // A fixed seed makes a failing pair reproducible from the reported operands.
  std::mt19937_64 rng(0x1D64C0DEu);
  const int rounds = 3000000;
  for (int i = 0; i < rounds; i++) {
    const int64_t a = random_operand(rng), b = random_operand(rng);
    if (!check_pair(a, b)) return;
  }
}

}  // namespace
