// INC and DEC of variables of every whole-number width with overflow and
// range checks. Operands arrive as 32-bit arguments; the narrow variants use
// the low 8 or 16 bits of the amount and the bounds, as their type says.
// Every failure raises trap 1. Where the variable is written (before or
// after the range test) is part of the contract.
#include "krt_rts.h"

namespace {

[[noreturn]] void out_of_bounds() { KRT_TRAP_F(KRT_TRAP_rangeException); }

// T is the variable's type, W the width in which the new value is formed.
template <typename T, typename W>
W inc_then_store(T *var, uint32_t amount, uint32_t low, uint32_t high) {
  const W sum = W(W(*var) + W(T(amount)));
  if (sum < W(T(low)) || sum > W(T(high))) out_of_bounds();
  *var = T(sum);
  return sum;
}

template <typename T, typename W>
W dec_then_store(T *var, uint32_t amount, uint32_t low, uint32_t high) {
  const W difference = W(W(*var) - W(T(amount)));
  if (difference < W(T(low)) || difference > W(T(high))) out_of_bounds();
  *var = T(difference);
  return difference;
}

// Unsigned DEC that stores before the range test.
template <typename T>
uint32_t dec_unsigned_store_first(T *var, uint32_t amount, uint32_t low, uint32_t high) {
  const T value = *var, by = T(amount);
  if (by > value) out_of_bounds();
  const T difference = T(value - by);
  *var = difference;
  if (difference < T(low) || difference > T(high)) out_of_bounds();
  return difference;
}

}  // namespace

extern "C" {

uint32_t KRT_INCC(uint8_t *v, uint32_t a, uint32_t lo, uint32_t hi) {
  return inc_then_store<uint8_t, uint16_t>(v, a, lo, hi);
}
int32_t KRT_INCS(int8_t *v, int32_t a, int32_t lo, int32_t hi) {
  return inc_then_store<int8_t, int16_t>(v, uint32_t(a), uint32_t(lo), uint32_t(hi));
}
int32_t KRT_INCI(int16_t *v, int32_t a, int32_t lo, int32_t hi) {
  return inc_then_store<int16_t, int32_t>(v, uint32_t(a), uint32_t(lo), uint32_t(hi));
}
uint32_t KRT_INCUS(uint8_t *v, uint32_t a, uint32_t lo, uint32_t hi) {
  return inc_then_store<uint8_t, uint16_t>(v, a, lo, hi);
}
uint32_t KRT_INCUI(uint16_t *v, uint32_t a, uint32_t lo, uint32_t hi) {
  return inc_then_store<uint16_t, uint32_t>(v, a, lo, hi);
}

int32_t KRT_INC(int32_t *v, int32_t a, int32_t lo, int32_t hi) {
  const int32_t value = *v;
  if (a > 0 ? value > INT32_MAX - a : value < INT32_MIN - a) out_of_bounds();
  const int32_t sum = value + a;
  if (sum < lo || sum > hi) out_of_bounds();
  *v = sum;
  return sum;
}

uint32_t KRT_INCU(uint32_t *v, uint32_t a, uint32_t lo, uint32_t hi) {
  const uint32_t value = *v;
  if (value > ~a) out_of_bounds();
  const uint32_t sum = value + a;
  if (sum < lo || sum > hi) out_of_bounds();
  *v = sum;
  return sum;
}

uint32_t KRT_DECC(uint8_t *v, uint32_t a, uint32_t lo, uint32_t hi) {
  return uint32_t(dec_then_store<uint8_t, int16_t>(v, a, lo, hi));
}
int32_t KRT_DECS(int8_t *v, int32_t a, int32_t lo, int32_t hi) {
  return dec_then_store<int8_t, int16_t>(v, uint32_t(a), uint32_t(lo), uint32_t(hi));
}
int32_t KRT_DECI(int16_t *v, int32_t a, int32_t lo, int32_t hi) {
  return dec_then_store<int16_t, int32_t>(v, uint32_t(a), uint32_t(lo), uint32_t(hi));
}

int32_t KRT_DEC(int32_t *v, int32_t a, int32_t lo, int32_t hi) {
  const int32_t value = *v;
  if (a >= 0 ? value < INT32_MIN + a : value > INT32_MAX + a) out_of_bounds();
  const int32_t difference = value - a;
  *v = difference;
  if (difference < lo || difference > hi) out_of_bounds();
  return difference;
}

uint32_t KRT_DECUS(uint8_t *v, uint32_t a, uint32_t lo, uint32_t hi) {
  return dec_unsigned_store_first<uint8_t>(v, a, lo, hi);
}
uint32_t KRT_DECUI(uint16_t *v, uint32_t a, uint32_t lo, uint32_t hi) {
  return dec_unsigned_store_first<uint16_t>(v, a, lo, hi);
}

uint32_t KRT_DECU(uint32_t *v, uint32_t a, uint32_t lo, uint32_t hi) {
  const uint32_t value = *v;
  if (a > value) out_of_bounds();
  const uint32_t difference = value - a;
  if (difference < lo || difference > hi) out_of_bounds();
  *v = difference;
  return difference;
}

}  // extern "C"
