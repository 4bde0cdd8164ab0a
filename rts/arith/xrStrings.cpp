// CAP, string assignment and string length over character arrays. A text ends
// at its first NUL or at the end of its array.
#include "krt_rts.h"

namespace {
typedef uint32_t __attribute__((may_alias)) word_alias;

inline uint32_t load_word(const uint8_t *p) { return *reinterpret_cast<const word_alias *>(p); }

constexpr uint32_t kOnes = 0x01010101u, kHighs = 0x80808080u;

// Bit 7 of each byte that is NUL (exact for the lowest NUL byte of the word).
inline uint32_t nul_bytes(uint32_t w) { return (w - kOnes) & ~w & kHighs; }

inline uint32_t first_flagged_byte(uint32_t flags) { return uint32_t(__builtin_ctz(flags)) >> 3; }

// Whether the eight words at p may hold a NUL: (w - 0x01010101) AND 0x80808080
// flags every NUL byte, and otherwise only bytes above 0x80, so for plain
// ASCII text this cheaper half of the NUL test is exact.
inline bool block_may_hold_nul(const uint8_t *p) {
  return (((load_word(p) - kOnes) | (load_word(p + 4) - kOnes) | (load_word(p + 8) - kOnes) |
           (load_word(p + 12) - kOnes) | (load_word(p + 16) - kOnes) | (load_word(p + 20) - kOnes) |
           (load_word(p + 24) - kOnes) | (load_word(p + 28) - kOnes)) &
          kHighs) != 0;
}

// The offset of the first NUL in the eight words at p, or 32. Out of line, so
// that the block loop keeps to its few registers.
__attribute__((noinline)) uint32_t first_nul_in_block(const uint8_t *p) {
  for (uint32_t k = 0; k < 32; k += 4) {
    const uint32_t f = nul_bytes(load_word(p + k));
    if (f) return k + first_flagged_byte(f);
  }
  return 32;
}
}  // namespace

extern "C" {

uint32_t KRT_CAP(uint32_t ch) {
  ch &= 0xFF;
  return (ch >= 'a' && ch <= 'z') ? ch - 32 : ch;
}

char *KRT_COPY(const char *src, uint32_t src_length, char *dst, uint32_t dst_length) {
  uint32_t limit = src_length < dst_length ? src_length : dst_length - 1;
  uint32_t i = 0;
  while (i < limit && src[i] != '\0') {
    dst[i] = src[i];
    i++;
  }
  dst[i] = '\0';
  return dst;
}

// Word at a time: bytes up to an address that is a multiple of 4, then
// blocks of 32 bytes and single words while that many remain before the
// limit, then the rest byte by byte. Never reads past the array.
uint32_t KRT_LENGTH(const char *text, uint32_t length) {
  const uint8_t *p = reinterpret_cast<const uint8_t *>(text);
  uint32_t i = 0;
  while ((reinterpret_cast<uintptr_t>(p + i) & 3) != 0) {
    if (i == length || p[i] == 0) return i;
    i++;
  }
  while (length - i >= 32) {
    if (block_may_hold_nul(p + i)) {
      const uint32_t k = first_nul_in_block(p + i);
      if (k < 32) return i + k;  // else the flag came from characters above 0x80
    }
    i += 32;
  }
  while (length - i >= 4) {
    const uint32_t f = nul_bytes(load_word(p + i));
    if (f) return i + first_flagged_byte(f);
    i += 4;
  }
  while (i < length && p[i] != 0) i++;
  return i;
}

uint32_t _KRT_LENGTH(const char *text, uint32_t length) __attribute__((alias("KRT_LENGTH")));

}  // extern "C"
