// CAP, string assignment and string length over character arrays. A text ends
// at its first NUL or at the end of its array.
#include "krt_rts.h"

namespace {
typedef uint32_t __attribute__((may_alias)) word_alias;

inline uint32_t load_word(const uint8_t *p) { return *reinterpret_cast<const word_alias *>(p); }

// Bit 7 of each byte that is NUL (exact for the lowest NUL byte of the word).
inline uint32_t nul_bytes(uint32_t w) { return (w - 0x01010101u) & ~w & 0x80808080u; }

inline uint32_t first_flagged_byte(uint32_t flags) { return uint32_t(__builtin_ctz(flags)) >> 3; }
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
// 16 and 4 bytes per step while that many remain before the limit, then the
// rest byte by byte. Never reads past the array.
uint32_t KRT_LENGTH(const char *text, uint32_t length) {
  const uint8_t *p = reinterpret_cast<const uint8_t *>(text);
  uint32_t i = 0;
  while (i < length && (reinterpret_cast<uintptr_t>(p + i) & 3) != 0) {
    if (p[i] == 0) return i;
    i++;
  }
  while (length - i >= 16) {
    uint32_t f0 = nul_bytes(load_word(p + i)), f1 = nul_bytes(load_word(p + i + 4));
    uint32_t f2 = nul_bytes(load_word(p + i + 8)), f3 = nul_bytes(load_word(p + i + 12));
    if ((f0 | f1 | f2 | f3) != 0) {
      if (f0) return i + first_flagged_byte(f0);
      if (f1) return i + 4 + first_flagged_byte(f1);
      if (f2) return i + 8 + first_flagged_byte(f2);
      return i + 12 + first_flagged_byte(f3);
    }
    i += 16;
  }
  while (length - i >= 4) {
    uint32_t f = nul_bytes(load_word(p + i));
    if (f) return i + first_flagged_byte(f);
    i += 4;
  }
  while (i < length && p[i] != 0) i++;
  return i;
}

uint32_t _KRT_LENGTH(const char *text, uint32_t length) __attribute__((alias("KRT_LENGTH")));

}  // extern "C"
