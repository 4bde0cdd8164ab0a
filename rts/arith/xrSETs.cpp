// Shifts and rotations of one-word sets and integers. Shift distances are
// taken modulo 32, as the processor's shift instructions take them.
#include "krt_rts.h"

namespace {
inline uint32_t shl(uint32_t x, uint32_t n) { return x << (n & 31); }
inline uint32_t shr(uint32_t x, uint32_t n) { return x >> (n & 31); }

// The low `length` bits; all of them for a length of 32.
inline uint32_t length_mask(uint32_t length) { return length == 32 ? ~0u : shl(1, length) - 1; }
}  // namespace

extern "C" {

int32_t KRT_ASH(int32_t x, int32_t n) {
  if (n >= 0) return int32_t(shl(uint32_t(x), uint32_t(n)));
  return x >> ((0u - uint32_t(n)) & 31);
}

// A set of length 0 has no elements: its mask is empty, so is the result.
uint32_t KRT_ROT(uint32_t x, uint16_t length, int32_t n) {
  if (length == 0) return 0;
  const uint32_t mask = length_mask(length);
  if (n > 0) {
    const uint32_t r = uint32_t(n) % length;
    return (shl(x, r) | shr(x, length - r)) & mask;
  }
  const uint32_t r = (0u - uint32_t(n)) % length;
  return (shr(x, r) | shl(x, length - r)) & mask;
}

uint32_t KRT_LSH(uint32_t x, uint16_t length, int32_t n) {
  const uint32_t mask = length_mask(length);
  if (n > 0) return n >= int32_t(length) ? 0 : shl(x, uint32_t(n)) & mask;
  return n <= -int32_t(length) ? 0 : shr(x, 0u - uint32_t(n)) & mask;
}

}  // extern "C"
