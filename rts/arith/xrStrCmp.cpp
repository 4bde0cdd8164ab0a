// String comparison over character arrays, a word at a time. Characters
// compare unsigned; a text ends at its first NUL or at the end of its array,
// so a text equals a longer array whose next character is NUL.
#include "krt_rts.h"

namespace {
typedef uint32_t __attribute__((may_alias, aligned(1))) word_alias;

inline uint32_t load_word(const uint8_t *p) { return *reinterpret_cast<const word_alias *>(p); }

constexpr uint32_t kOnes = 0x01010101u, kHighs = 0x80808080u;

// Bit 7 of each byte that is NUL (exact for the lowest NUL byte of the word).
inline uint32_t nul_bytes(uint32_t w) { return (w - kOnes) & ~w & kHighs; }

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

// Whether a word pair ends the comparison: the words differ, or they are
// equal and hold a NUL.
inline bool word_ends(uint32_t wa, uint32_t wb) { return ((wa ^ wb) | nul_bytes(wa)) != 0; }

// The verdict of a word pair that ends the comparison.
inline int32_t verdict(uint32_t wa, uint32_t wb) { return wa != wb ? compare_bytes(wa, wb) : 0; }

// Whether a word pair may end the comparison: the words differ, or they may
// hold a NUL. (w - 0x01010101) AND 0x80808080 flags every NUL byte and
// otherwise only bytes above 0x80, so for ASCII text this cheaper half of the
// NUL test is exact.
inline bool word_may_end(uint32_t wa, uint32_t wb) { return wa != wb || ((wa - kOnes) & kHighs) != 0; }

// The same for the four word pairs of a pass; one branch per word keeps the
// loop to a single live word.
inline bool pass_may_end(const uint8_t *a, const uint8_t *b) {
  return word_may_end(load_word(a), load_word(b)) || word_may_end(load_word(a + 4), load_word(b + 4)) ||
         word_may_end(load_word(a + 8), load_word(b + 8)) || word_may_end(load_word(a + 12), load_word(b + 12));
}

// The verdict of a flagged pass, or 2 when the texts go on after it (the
// flag came from characters above 0x80). Out of line, so that the pass loop
// keeps to its few registers.
__attribute__((noinline)) int32_t settle_pass(const uint8_t *a, const uint8_t *b) {
  for (int k = 0; k < 16; k += 4) {
    const uint32_t wa = load_word(a + k), wb = load_word(b + k);
    if (word_ends(wa, wb)) return verdict(wa, wb);
  }
  return 2;
}
}  // namespace

extern "C" {

// Four words per pass while 16 characters remain, then single words, then
// the last characters one by one; then the end rule. Never reads outside
// either array.
int32_t KRT_STRCMP_PROC(const char *a_text, uint32_t a_length, const char *b_text,
                        uint32_t b_length) {
  const uint8_t *a = reinterpret_cast<const uint8_t *>(a_text);
  const uint8_t *b = reinterpret_cast<const uint8_t *>(b_text);
  const uint32_t n = a_length < b_length ? a_length : b_length;
  uint32_t left = n;
  if (left >= 16) {
    uint32_t passes = left >> 4;
    left &= 15;
    do {
      if (__builtin_expect(pass_may_end(a, b), 0)) {
        const int32_t r = settle_pass(a, b);
        if (r != 2) return r;
      }
      a += 16;
      b += 16;
    } while (--passes != 0);
  }
  for (; left >= 4; left -= 4, a += 4, b += 4) {
    const uint32_t wa = load_word(a), wb = load_word(b);
    if (__builtin_expect(word_ends(wa, wb), 0)) return verdict(wa, wb);
  }
  for (; left != 0; left--, a++, b++) {
    if (*a != *b) return *a < *b ? -1 : 1;
    if (*a == 0) return 0;
  }
  // Equal over the shorter array (a and b are now at its end): the text
  // that goes on is the greater.
  if (a_length == b_length) return 0;
  const uint32_t a_end = (n < a_length && *a == 0) ? n : a_length;
  const uint32_t b_end = (n < b_length && *b == 0) ? n : b_length;
  return a_end < b_end ? -1 : (a_end > b_end ? 1 : 0);
}

int32_t _KRT_STRCMP_PROC(const char *a, uint32_t a_length, const char *b, uint32_t b_length)
    __attribute__((alias("KRT_STRCMP_PROC")));

}  // extern "C"
