// String comparison over character arrays, a word at a time. Characters
// compare unsigned; a text ends at its first NUL or at the end of its array,
// so a text equals a longer array whose next character is NUL.
#include "krt_rts.h"

namespace {
typedef uint32_t __attribute__((may_alias, aligned(1))) word_alias;

inline uint32_t load_word(const uint8_t *p) { return *reinterpret_cast<const word_alias *>(p); }

// Bit 7 of each byte that is NUL (exact for the lowest NUL byte of the word).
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

// Whether the four word pairs at a and b may end the comparison: a pair
// differs, or a word of a may hold a NUL. (w - 0x01010101) AND 0x80808080
// flags every NUL byte, and otherwise only bytes above 0x80, so for plain
// ASCII text this cheaper half of the NUL test is exact.
inline bool pass_may_end(const uint8_t *a, const uint8_t *b) {
  uint32_t w, differ, high;
  w = load_word(a);
  differ = w ^ load_word(b);
  high = w - 0x01010101u;
  w = load_word(a + 4);
  differ |= w ^ load_word(b + 4);
  high |= w - 0x01010101u;
  w = load_word(a + 8);
  differ |= w ^ load_word(b + 8);
  high |= w - 0x01010101u;
  w = load_word(a + 12);
  differ |= w ^ load_word(b + 12);
  high |= w - 0x01010101u;
  return (differ | (high & 0x80808080u)) != 0;
}

// The verdict of a flagged pass, or 2 when the texts go on after it. Out of
// line, so that the pass loop keeps its words in registers.
__attribute__((noinline)) int32_t settle_pass(const uint8_t *a, const uint8_t *b) {
  for (int k = 0; k < 16; k += 4) {
    const int32_t r = step(load_word(a + k), load_word(b + k));
    if (r != 2) return r;
  }
  return 2;
}
}  // namespace

extern "C" {

int32_t KRT_STRCMP_PROC(const char *a_text, uint32_t a_length, const char *b_text,
                        uint32_t b_length) {
  const uint8_t *a = reinterpret_cast<const uint8_t *>(a_text);
  const uint8_t *b = reinterpret_cast<const uint8_t *>(b_text);
  const uint32_t n = a_length < b_length ? a_length : b_length;
  uint32_t i = 0;
  // Four words per pass; a pass that may end the comparison is looked at
  // word by word, and the walk goes on if only characters above 0x80 set
  // its flag.
  while (n - i >= 16) {
    if (pass_may_end(a + i, b + i)) {
      const int32_t r = settle_pass(a + i, b + i);
      if (r != 2) return r;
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
