// String comparison over character arrays. Characters compare unsigned; a
// text ends at its first NUL or at the end of its array, so a text equals a
// longer array whose next character is NUL. KRT_STRCMP_PROC runs the SSE2
// version where the processor has it, else the word-at-a-time version.
#include <emmintrin.h>

#include "krt_rts.h"
#include "xrStrings.h"

namespace {
using namespace krt::words;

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

// The verdict of two arrays equal over their first n characters, neither
// holding a NUL there: the text that goes on is the greater.
int32_t end_rule(const uint8_t *a, uint32_t a_length, const uint8_t *b, uint32_t b_length, uint32_t n) {
  if (a_length == b_length) return 0;
  const uint32_t a_end = (n < a_length && a[n] == 0) ? n : a_length;
  const uint32_t b_end = (n < b_length && b[n] == 0) ? n : b_length;
  return a_end < b_end ? -1 : (a_end > b_end ? 1 : 0);
}

// ---- SSE2 ----

// v shifted down by k bytes (0 <= k < 16), zeros shifted in: SSE2 shifts
// whole registers by constant byte counts only, so the two 64-bit halves
// are shifted by bit counts and joined.
KRT_CHUNK_READS inline __m128i shift_down(__m128i v, uint32_t k) {
  const __m128i high = _mm_srli_si128(v, 8);
  if (k >= 8) return _mm_srl_epi64(high, _mm_cvtsi32_si128(int(8 * k - 64)));
  return _mm_or_si128(_mm_srl_epi64(v, _mm_cvtsi32_si128(int(8 * k))),
                      _mm_sll_epi64(high, _mm_cvtsi32_si128(int(64 - 8 * k))));
}

// The 16 characters from p on, of an array with left >= 1 characters from
// p on. An unaligned load touches the aligned chunks of p and of p + 15;
// when the second holds none of the array, the first alone is read and
// shifted into place, and the lanes past it hold zeros.
KRT_CHUNK_READS inline __m128i load_head(const uint8_t *p, uint32_t left) {
  const uintptr_t offset = reinterpret_cast<uintptr_t>(p) & 15;
  if (offset == 0 || 16 - offset < left) return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
  return shift_down(_mm_load_si128(reinterpret_cast<const __m128i *>(p - offset)), uint32_t(offset));
}

// 0xFF in every lane where the characters differ or a's is NUL: the
// unsigned minimum of a's character and the equality mask (0xFF where they
// agree, 0 where they differ) is 0 exactly there.
KRT_CHUNK_READS inline __m128i stops(__m128i va, __m128i vb) {
  return _mm_cmpeq_epi8(_mm_min_epu8(_mm_cmpeq_epi8(vb, va), va), _mm_setzero_si128());
}

KRT_CHUNK_READS inline __m128i load16(const uint8_t *p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

KRT_CHUNK_READS inline uint32_t stop_mask(const uint8_t *a, const uint8_t *b) {
  return uint32_t(_mm_movemask_epi8(stops(load16(a), load16(b))));
}

// The verdict at character k of a and b, the first that differs or is NUL.
inline int32_t verdict_at_char(const uint8_t *a, const uint8_t *b, uint32_t k) {
  const int32_t d = int32_t(a[k]) - int32_t(b[k]);
  if (d == 0) return 0;
  return d < 0 ? -1 : 1;
}

// The verdict at the first stop of a mask for the characters at a and b.
inline int32_t verdict_at(const uint8_t *a, const uint8_t *b, uint32_t mask) {
  return verdict_at_char(a, b, uint32_t(__builtin_ctz(mask)));
}

// The end rule after strcmp_sse2's short paths, reached by a tail call with
// its arguments as they came. (regparm(0): the compiler would otherwise pass
// the arguments of a function private to this file in registers, and
// strcmp_sse2 would have to hold all four until its tail calls.)
__attribute__((noinline, regparm(0))) int32_t strcmp_ends(const char *a, uint32_t a_length, const char *b,
                                                          uint32_t b_length) {
  return end_rule(reinterpret_cast<const uint8_t *>(a), a_length, reinterpret_cast<const uint8_t *>(b), b_length,
                  a_length < b_length ? a_length : b_length);
}

// strcmp_sse2 for what its short paths leave, reached by a tail call with
// its arguments as they came: no character; fewer than 16 where a load of 16
// could reach into the next page (load_head then reads inside the aligned
// chunk); 32 and more: four vectors per pass while 64 characters remain,
// then single ones, the last ending at the shorter array's end and
// overlapping characters known to be equal.
KRT_CHUNK_READS __attribute__((noinline, regparm(0))) int32_t strcmp_other(const char *a_text, uint32_t a_length,
                                                                           const char *b_text, uint32_t b_length) {
  const uint8_t *a = reinterpret_cast<const uint8_t *>(a_text);
  const uint8_t *b = reinterpret_cast<const uint8_t *>(b_text);
  const uint32_t n = a_length < b_length ? a_length : b_length;
  if (n < 16) {
    if (n != 0) {
      const uint32_t mask =
          uint32_t(_mm_movemask_epi8(stops(load_head(a, a_length), load_head(b, b_length)))) & ((1u << n) - 1);
      if (mask != 0) return verdict_at(a, b, mask);
    }
    return end_rule(a, a_length, b, b_length, n);
  }
  uint32_t i = 0;
  for (; n - i >= 64; i += 64) {
    const uint8_t *pa = a + i, *pb = b + i;
    const __m128i v0 = stops(_mm_loadu_si128(reinterpret_cast<const __m128i *>(pa)),
                             _mm_loadu_si128(reinterpret_cast<const __m128i *>(pb)));
    const __m128i v1 = stops(_mm_loadu_si128(reinterpret_cast<const __m128i *>(pa + 16)),
                             _mm_loadu_si128(reinterpret_cast<const __m128i *>(pb + 16)));
    const __m128i v2 = stops(_mm_loadu_si128(reinterpret_cast<const __m128i *>(pa + 32)),
                             _mm_loadu_si128(reinterpret_cast<const __m128i *>(pb + 32)));
    const __m128i v3 = stops(_mm_loadu_si128(reinterpret_cast<const __m128i *>(pa + 48)),
                             _mm_loadu_si128(reinterpret_cast<const __m128i *>(pb + 48)));
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(v0, v1), _mm_or_si128(v2, v3))) != 0) break;
  }
  for (; n - i >= 16; i += 16) {
    const uint32_t mask = stop_mask(a + i, b + i);
    if (mask != 0) return verdict_at(a + i, b + i, mask);
  }
  if (i < n) {
    const uint32_t mask = stop_mask(a + n - 16, b + n - 16);
    if (mask != 0) return verdict_at(a + n - 16, b + n - 16, mask);
  }
  return end_rule(a, a_length, b, b_length, n);
}
}  // namespace

namespace krt {

// Four words per pass while 16 characters remain, then single words, then
// the last characters one by one; then the end rule. Never reads outside
// either array.
int32_t strcmp_word(const char *a_text, uint32_t a_length, const char *b_text,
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
  // Equal over the shorter array: the text that goes on is the greater.
  return end_rule(a - n, a_length, b - n, b_length, n);
}

// Sixteen characters at a time, by unaligned loads; the two short cases here,
// everything else in strcmp_other. 16 to 31 characters: two compares inside
// both arrays, the second ending at the shorter array's end, their stops
// joined into one mask by character position. 1 to 15: one compare of 16
// where neither load can reach into the next page (a page holds at least
// 4096 bytes), a stop at or past the shorter array's end not counting.
//
// The parameters are volatile: each is then read from the argument block
// where it is used instead of being held in a register until the tail
// calls, so that both short paths fit in the three registers a function may
// clobber and save none. A text is read again for the verdict, after its
// stop is known, for the same reason.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wvolatile"
KRT_CHUNK_READS int32_t strcmp_sse2(const char *volatile a_text, volatile uint32_t a_length,
                                    const char *volatile b_text, volatile uint32_t b_length) {
  const uint32_t a_count = a_length, b_count = b_length;
  const uint32_t n = a_count < b_count ? a_count : b_count;
  // n - 16 for 16 <= n < 32 (the exclusive or leaves no sum for the
  // compiler to fold into the addresses, which would keep n alive as well).
  const uint32_t back = n ^ 16;
  if (back < 16) {
    const uint8_t *a = reinterpret_cast<const uint8_t *>(a_text), *b = reinterpret_cast<const uint8_t *>(b_text);
    const __m128i head = stops(load16(a), load16(b)), tail = stops(load16(a + back), load16(b + back));
    const uint32_t mask = uint32_t(_mm_movemask_epi8(head)) | uint32_t(_mm_movemask_epi8(tail)) << back;
    if (mask != 0) {
      const uint32_t k = uint32_t(__builtin_ctz(mask));
      return verdict_at_char(reinterpret_cast<const uint8_t *>(a_text), reinterpret_cast<const uint8_t *>(b_text), k);
    }
    return strcmp_ends(a_text, a_length, b_text, b_length);
  }
  if (n - 1 < 15 && ((reinterpret_cast<uintptr_t>(a_text) & 4095) <= 4080) &
                        ((reinterpret_cast<uintptr_t>(b_text) & 4095) <= 4080)) {
    const uint32_t mask =
        stop_mask(reinterpret_cast<const uint8_t *>(a_text), reinterpret_cast<const uint8_t *>(b_text)) | 1u << n;
    const uint32_t k = uint32_t(__builtin_ctz(mask));
    if (k < n)
      return verdict_at_char(reinterpret_cast<const uint8_t *>(a_text), reinterpret_cast<const uint8_t *>(b_text), k);
    return strcmp_ends(a_text, a_length, b_text, b_length);
  }
  return strcmp_other(a_text, a_length, b_text, b_length);
}
#pragma GCC diagnostic pop

}  // namespace krt

namespace {
// The version KRT_STRCMP_PROC runs: chosen on the first call, which goes to
// strcmp_first. A call through the pointer is the whole of the dispatch.
int32_t strcmp_first(const char *a, uint32_t a_length, const char *b, uint32_t b_length);
int32_t (*strcmp_version)(const char *, uint32_t, const char *, uint32_t) = strcmp_first;

int32_t strcmp_first(const char *a, uint32_t a_length, const char *b, uint32_t b_length) {
  strcmp_version = krt::strings_sse2() ? krt::strcmp_sse2 : krt::strcmp_word;
  return strcmp_version(a, a_length, b, b_length);
}
}  // namespace

extern "C" {

int32_t KRT_STRCMP_PROC(const char *a, uint32_t a_length, const char *b, uint32_t b_length) {
  return strcmp_version(a, a_length, b, b_length);
}

int32_t _KRT_STRCMP_PROC(const char *a, uint32_t a_length, const char *b, uint32_t b_length)
    __attribute__((alias("KRT_STRCMP_PROC")));

}  // extern "C"
