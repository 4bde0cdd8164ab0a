// Sets of more than 32 elements: arrays of words, element i in bit i % 32 of
// word i / 32. Bits above the last element are never cleaned, so the word
// operations work on whole words and only the comparisons mask them off.
#include <string.h>

#include "krt_rts.h"

namespace {
// The longest set the shift and rotation can see: their length is a signed
// 16-bit value.
enum { MAX_WORDS = (32767 + 31) / 32 };

inline bool has(const uint32_t *set, uint32_t i) { return (set[i >> 5] >> (i & 31)) & 1; }
inline void put(uint32_t *set, uint32_t i) { set[i >> 5] |= 1u << (i & 31); }
inline uint32_t low_mask(uint32_t bits) { return (1u << bits) - 1; }  // bits 0..bits-1
}  // namespace

extern "C" {

uint32_t *KRT_AND(uint32_t *result, const uint32_t *a, const uint32_t *b, uint16_t words) {
  for (uint32_t i = 0; i < words; i++) result[i] = a[i] & b[i];
  return result;
}

uint32_t *KRT_OR(uint32_t *result, const uint32_t *a, const uint32_t *b, uint16_t words) {
  for (uint32_t i = 0; i < words; i++) result[i] = a[i] | b[i];
  return result;
}

uint32_t *KRT_XOR(uint32_t *result, const uint32_t *a, const uint32_t *b, uint16_t words) {
  for (uint32_t i = 0; i < words; i++) result[i] = a[i] ^ b[i];
  return result;
}

uint32_t *KRT_BIC(uint32_t *result, const uint32_t *a, const uint32_t *b, uint16_t words) {
  for (uint32_t i = 0; i < words; i++) result[i] = a[i] & ~b[i];
  return result;
}

uint32_t *KRT_COMPLEMENT(uint32_t *result, const uint32_t *a, uint16_t words) {
  for (uint32_t i = 0; i < words; i++) result[i] = ~a[i];
  return result;
}

// Eight word pairs a step (a set of 256 elements in one), compared one by
// one with a branch each, which keeps the loop to two pointers, a count and
// one word; then the whole words left, then the last word's elements.
KRT_BOOLEAN KRT_SET_EQU(const uint32_t *a, const uint32_t *b, uint16_t length) {
  uint32_t words = uint32_t(length) >> 5;
  for (; words >= 8; words -= 8, a += 8, b += 8)
    if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2] || a[3] != b[3] || a[4] != b[4] || a[5] != b[5] ||
        a[6] != b[6] || a[7] != b[7])
      return 0;
  for (; words != 0; words--, a++, b++)
    if (*a != *b) return 0;
  const uint32_t left = length & 31;
  return left == 0 || ((*a ^ *b) & low_mask(left)) == 0;
}

KRT_BOOLEAN KRT_SET_LEQ(const uint32_t *a, const uint32_t *b, uint16_t length) {
  uint32_t left = length;
  for (; left > 31; left -= 32, a++, b++)
    if ((*a & ~*b) != 0) return 0;
  if (left == 0) return 1;
  return ((*a & ~*b) & low_mask(left)) == 0;
}

void KRT_INCL(uint32_t *set, uint32_t element, uint16_t length) {
  if (element >= length) KRT_TRAP_F(KRT_TRAP_rangeException);
  put(set, element);
}

void KRT_EXCL(uint32_t *set, uint32_t element, uint16_t length) {
  if (element >= length) KRT_TRAP_F(KRT_TRAP_rangeException);
  set[element >> 5] &= ~(1u << (element & 31));
}

// Word by word: the first and last words of the range take a partial mask.
void KRT_LONGSET(uint32_t *set, uint32_t from, uint32_t to, uint16_t length) {
  if (from > to || from >= length || to >= length) KRT_TRAP_F(KRT_TRAP_rangeException);
  const uint32_t first = from >> 5, last = to >> 5;
  const uint32_t head = ~0u << (from & 31);
  const uint32_t tail = ~0u >> (31 - (to & 31));
  if (first == last) {
    set[first] |= head & tail;
    return;
  }
  set[first] |= head;
  for (uint32_t w = first + 1; w < last; w++) set[w] = ~0u;
  set[last] |= tail;
}

KRT_BOOLEAN KRT_INL(uint32_t element, uint16_t length, const uint32_t *set) {
  return element < length && has(set, element);
}

// The shift and rotation clear the result before they fill it, and the
// result may be the operand itself: they read from a copy of the operand in
// a fixed local buffer. A length of 0 or below (a sign-extended length above
// 32767) denotes no elements, so nothing is written.
static void copy_and_clear(uint32_t *src, uint32_t *result, const uint32_t *set, uint32_t len) {
  const uint32_t words = (len + 31) / 32;
  memcpy(src, set, words * 4);
  memset(result, 0, words * 4);
}

uint32_t *KRT_ROTL(uint32_t *result, const uint32_t *set, int16_t length, int32_t count) {
  if (length <= 0) return result;
  const uint32_t len = uint32_t(length);
  uint32_t src[MAX_WORDS];
  copy_and_clear(src, result, set, len);
  if (count >= 0) {
    const uint32_t r = uint32_t(count) % len;
    for (uint32_t i = 0; i < len; i++)
      if (has(src, i)) put(result, (r + i) % len);
  } else {
    const uint32_t r = (0u - uint32_t(count)) % len;
    for (uint32_t i = 0; i < len; i++)
      if (has(src, (r + i) % len)) put(result, i);
  }
  return result;
}

uint32_t *KRT_LSHL(uint32_t *result, const uint32_t *set, int16_t length, int32_t count) {
  if (length <= 0) return result;
  const uint32_t len = uint32_t(length);
  uint32_t src[MAX_WORDS];
  copy_and_clear(src, result, set, len);
  if (count >= 0) {
    if (uint32_t(count) >= len) return result;  // every element is pushed out
    const uint32_t n = uint32_t(count);
    for (uint32_t i = 0; n + i < len; i++)
      if (has(src, i)) put(result, n + i);
  } else {
    const uint32_t n = 0u - uint32_t(count);
    for (uint32_t i = n; i < len; i++)
      if (has(src, i)) put(result, i - n);
  }
  return result;
}

}  // extern "C"
