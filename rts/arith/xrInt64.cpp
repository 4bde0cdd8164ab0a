// 64-bit signed integers for code with 32-bit arithmetic only. A value is a
// (low, high) word pair in two's complement. The arithmetic splits each
// operand into four 16-bit digits, least significant first, each in a 32-bit
// slot, so that every digit sum, product part and carry fits in 32 bits.
// The digit loops are unrolled so that the digits live in registers. The sum
// is the compiler's own 64-bit add, whose overflow flag comes from the
// processor's.
#include "krt_rts.h"

namespace {
struct Digits {
  uint32_t d[4];
};

inline Digits toArr(uint32_t low, uint32_t high) {
  return {{low & 0xFFFF, low >> 16, high & 0xFFFF, high >> 16}};
}

inline void to64(const Digits &x, KRT_INT64 *result) {
  result->low = (x.d[1] << 16) + x.d[0];
  result->high = (x.d[3] << 16) + x.d[2];
}

// A value as its word pair and as the compiler's own 64-bit integer.
union Pair {
  struct {
    uint32_t low, high;
  } word;
  int64_t value;
};

inline bool negative(const Digits &x) { return x.d[3] > 32767; }

// Two's complement: invert every digit, then add 1 and carry upward.
inline void neg(Digits &x) {
#pragma GCC unroll 4
  for (int i = 0; i < 4; i++) x.d[i] = 65535 - x.d[i];
#pragma GCC unroll 4
  for (int i = 0; i < 4; i++) {
    x.d[i] += 1;
    if (x.d[i] <= 65535) break;
    x.d[i] &= 65535;
  }
}

// The exact 64-bit product of two unsigned 32-bit numbers from their 16-bit
// halves. The middle sum (upper half of low x low plus both cross products)
// can exceed 32 bits, so its parts are added in halves and carried in full.
inline Digits mul(uint32_t a, uint32_t b) {
  const uint32_t a0 = a & 0xFFFF, a1 = a >> 16, b0 = b & 0xFFFF, b1 = b >> 16;
  const uint32_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const uint32_t mid = (p00 >> 16) + (p01 & 0xFFFF) + (p10 & 0xFFFF);
  const uint32_t top = p11 + (p01 >> 16) + (p10 >> 16) + (mid >> 16);
  return {{p00 & 0xFFFF, mid & 0xFFFF, top & 0xFFFF, top >> 16}};
}
}  // namespace

extern "C" {

void KRT_INTTO64(KRT_INT64 *result, int32_t x) {
  result->low = uint32_t(x);
  result->high = x < 0 ? 0xFFFFFFFFu : 0;
}

void KRT_CARDTO64(KRT_INT64 *result, uint32_t x) {
  result->low = x;
  result->high = 0;
}

int32_t KRT_IsNeg64(uint32_t, uint32_t high) { return int32_t(high >> 31); }

// Only -2^63 keeps its sign when negated (apart from 0): that is the overflow,
// and the result is then left as it was.
KRT_BOOLEAN KRT_UnMinus64(KRT_INT64 *result, uint32_t low, uint32_t high) {
  Digits x = toArr(low, high);
  const bool was_negative = negative(x);
  neg(x);
  if (negative(x) != was_negative || (low | high) == 0) {
    to64(x, result);
    return 0;
  }
  return 1;
}

// The sum modulo 2^64 is stored whether or not it overflowed. The words
// are joined in a union, which the compiler turns into one add, one adc and
// a jump on the processor's overflow flag.
KRT_BOOLEAN KRT_ADD64(KRT_INT64 *result, uint32_t a_low, uint32_t a_high, uint32_t b_low,
                      uint32_t b_high) {
  Pair a, b, sum;
  a.word = {a_low, a_high};
  b.word = {b_low, b_high};
  const bool overflow = __builtin_add_overflow(a.value, b.value, &sum.value);
  result->low = sum.word.low;
  result->high = sum.word.high;
  return overflow;
}

KRT_BOOLEAN KRT_64TOINT(int32_t *result, uint32_t low, uint32_t high) {
  *result = int32_t(low);
  const bool fits = (high == 0 && int32_t(low) >= 0) || (high == 0xFFFFFFFFu && int32_t(low) < 0);
  return !fits;
}

KRT_BOOLEAN KRT_64TOCARD(uint32_t *result, uint32_t low, uint32_t high) {
  *result = low;
  return high != 0;
}

void KRT_MUL64(KRT_INT64 *result, int32_t a, uint32_t b) {
  // The magnitude as unsigned: -(-2^31) is 2^31, which fits.
  const uint32_t magnitude = a < 0 ? 0u - uint32_t(a) : uint32_t(a);
  Digits p = mul(magnitude, b);
  if (a < 0) neg(p);
  to64(p, result);
}

int32_t KRT_CMP64(uint32_t a_low, uint32_t a_high, uint32_t b_low, uint32_t b_high) {
  const bool a_neg = (a_high >> 31) != 0, b_neg = (b_high >> 31) != 0;
  if (a_neg != b_neg) return a_neg ? -1 : 1;
  if (a_high != b_high) return a_high < b_high ? -1 : 1;
  if (a_low != b_low) return a_low < b_low ? -1 : 1;
  return 0;
}

}  // extern "C"
