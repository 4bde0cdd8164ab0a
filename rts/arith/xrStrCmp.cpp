// String comparison over character arrays, a word at a time. Characters
// compare unsigned; a text ends at its first NUL or at the end of its array,
// so a text equals a longer array whose next character is NUL.
#include "krt_rts.h"

namespace {
typedef uint32_t __attribute__((may_alias, aligned(1))) word_alias;

inline uint32_t load_word(const uint8_t *p) { return *reinterpret_cast<const word_alias *>(p); }

inline uint32_t nul_bytes(uint32_t w) { return (w - 0x01010101u) & ~w & 0x80808080u; }

// The verdict of two words known to differ, from their lowest byte up.
inline int32_t compare_bytes(uint32_t wa, uint32_t wb) {
  for (int k = 0; k < 4; k++) {
    uint32_t ca = wa & 0xFF, cb = wb & 0xFF;
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
    wa >>= 8;
    wb >>= 8;
  }
  return 0;
}

// Compares one word pair: 2 when the texts go on, else the verdict.
inline int32_t step(uint32_t wa, uint32_t wb) {
  if (wa != wb) return compare_bytes(wa, wb);
  return nul_bytes(wa) != 0 ? 0 : 2;
}
}  // namespace

extern "C" {

int32_t KRT_STRCMP_PROC(const char *a_text, uint32_t a_length, const char *b_text,
                        uint32_t b_length) {
  const uint8_t *a = reinterpret_cast<const uint8_t *>(a_text);
  const uint8_t *b = reinterpret_cast<const uint8_t *>(b_text);
  const uint32_t n = a_length < b_length ? a_length : b_length;
  uint32_t i = 0;
  while (n - i >= 16) {
    uint32_t a0 = load_word(a + i), a1 = load_word(a + i + 4);
    uint32_t a2 = load_word(a + i + 8), a3 = load_word(a + i + 12);
    uint32_t b0 = load_word(b + i), b1 = load_word(b + i + 4);
    uint32_t b2 = load_word(b + i + 8), b3 = load_word(b + i + 12);
    if (((a0 ^ b0) | (a1 ^ b1) | (a2 ^ b2) | (a3 ^ b3)) != 0 ||
        (nul_bytes(a0) | nul_bytes(a1) | nul_bytes(a2) | nul_bytes(a3)) != 0) {
      int32_t r;
      if ((r = step(a0, b0)) != 2 || (r = step(a1, b1)) != 2 || (r = step(a2, b2)) != 2) return r;
      return step(a3, b3);
    }
    i += 16;
  }
  while (n - i >= 4) {
    int32_t r = step(load_word(a + i), load_word(b + i));
    if (r != 2) return r;
    i += 4;
  }
  for (; i < n; i++) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    if (a[i] == 0) return 0;
  }
  // Equal over the shorter array: the text that goes on is the greater.
  uint32_t a_end = (n < a_length && a[n] == 0) ? n : a_length;
  uint32_t b_end = (n < b_length && b[n] == 0) ? n : b_length;
  return a_end < b_end ? -1 : (a_end > b_end ? 1 : 0);
}

int32_t _KRT_STRCMP_PROC(const char *a, uint32_t a_length, const char *b, uint32_t b_length)
    __attribute__((alias("KRT_STRCMP_PROC")));

}  // extern "C"
