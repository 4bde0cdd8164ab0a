// CAP, string assignment and string length over character arrays. A text ends
// at its first NUL or at the end of its array. KRT_LENGTH runs the SSE2
// version where the processor has it, else the word-at-a-time version.
#include <emmintrin.h>

#include "krt_rts.h"
#include "xrStrings.h"
#include "i386/krtCpu.h"

namespace {
using namespace krt::words;

inline uint32_t first_flagged_byte(uint32_t flags) { return uint32_t(__builtin_ctz(flags)) >> 3; }

// Whether the four words at p may hold a NUL: (w - 0x01010101) AND 0x80808080
// flags every NUL byte and otherwise only bytes above 0x80, so for ASCII text
// this cheaper half of the NUL test is exact.
inline bool quad_may_hold_nul(const uint8_t *p) {
  return ((((load_word(p) - kOnes) | (load_word(p + 4) - kOnes)) |
           ((load_word(p + 8) - kOnes) | (load_word(p + 12) - kOnes))) &
          kHighs) != 0;
}

inline bool block_may_hold_nul(const uint8_t *p) {
  const uint32_t low = ((load_word(p) - kOnes) | (load_word(p + 4) - kOnes)) |
                       ((load_word(p + 8) - kOnes) | (load_word(p + 12) - kOnes));
  const uint32_t high = ((load_word(p + 16) - kOnes) | (load_word(p + 20) - kOnes)) |
                        ((load_word(p + 24) - kOnes) | (load_word(p + 28) - kOnes));
  return ((low | high) & kHighs) != 0;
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

// The chunks from the third on of length_sse2's text: seen characters are
// known to hold no NUL, and the array goes on past them. Blocks of four
// chunks while the fourth still starts inside the array, their count known
// in advance so that the loop tests one pointer; the chunk that holds a NUL,
// or the last one to three chunks, are then looked at one by one.
KRT_CHUNK_READS __attribute__((noinline)) uint32_t length_rest(const __m128i *chunk, uint32_t seen,
                                                               uint32_t length) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i *const first = chunk, *const blocks_end = chunk + 4 * ((length - seen + 15) >> 6);
  for (; chunk != blocks_end; chunk += 4) {
    const __m128i c0 = _mm_load_si128(chunk), c1 = _mm_load_si128(chunk + 1);
    const __m128i c2 = _mm_load_si128(chunk + 2), c3 = _mm_load_si128(chunk + 3);
    const __m128i low = _mm_min_epu8(_mm_min_epu8(c0, c1), _mm_min_epu8(c2, c3));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(low, zero)) != 0) break;
  }
  seen += 16 * uint32_t(chunk - first);
  if (seen >= length) return length;
  for (;; chunk++, seen += 16) {
    const uint32_t nuls = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_load_si128(chunk), zero)));
    if (nuls != 0) {
      const uint32_t k = seen + uint32_t(__builtin_ctz(nuls));
      return k < length ? k : length;
    }
    if (length - seen <= 16) return length;
  }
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

}  // extern "C"

namespace krt {

// Word at a time: bytes up to an address that is a multiple of 4, then
// blocks of eight words, four words and single words while that many
// characters remain before the limit, then the rest byte by byte. Never
// reads past the array.
uint32_t length_word(const char *text, uint32_t length) {
  const uint8_t *const start = reinterpret_cast<const uint8_t *>(text);
  const uint8_t *p = start;
  uint32_t left = length;
  for (; (reinterpret_cast<uintptr_t>(p) & 3) != 0; p++, left--)
    if (left == 0 || *p == 0) return uint32_t(p - start);
  if (left >= 32) {
    uint32_t blocks = left >> 5;
    left &= 31;
    do {
      // A flagged block without a NUL held characters above 0x80.
      if (__builtin_expect(block_may_hold_nul(p), 0)) {
        const uint32_t k = first_nul_in_block(p);
        if (k < 32) return uint32_t(p - start) + k;
      }
      p += 32;
    } while (--blocks != 0);
  }
  // Of the last 31 characters or fewer, 16 at once when the filter shows
  // no NUL in them; where it may, the single words below find it.
  if (left >= 16 && !quad_may_hold_nul(p)) {
    left -= 16;
    p += 16;
  }
  for (; left >= 4; left -= 4, p += 4) {
    const uint32_t f = nul_bytes(load_word(p));
    if (__builtin_expect(f != 0, 0)) return uint32_t(p - start) + first_flagged_byte(f);
  }
  for (; left != 0 && *p != 0; left--) p++;
  return uint32_t(p - start);
}

// The first 16 characters in one unaligned load where it cannot reach into
// the next page (a page holds at least 4096 bytes); near a page's end, the
// aligned 16-byte chunk that holds the first character, the bits of its NUL
// mask below the text's start shifted out. Then aligned chunks only, from
// the one after that chunk (which may overlap characters already seen to
// be no NUL): the next one here, which settles every text of up to 17
// characters, the others in length_rest, out of line, so that this part
// needs no registers saved. A NUL found past the array's end counts as the
// end of the array.
KRT_CHUNK_READS uint32_t length_sse2(const char *text, uint32_t length) {
  if (length == 0) return 0;
  const uintptr_t address = reinterpret_cast<uintptr_t>(text);
  uint32_t nuls;
  if (__builtin_expect((address & 4095) <= 4096 - 16, 1)) {
    nuls = uint32_t(_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(text)), _mm_setzero_si128())));
    if (nuls != 0) {
      const uint32_t k = uint32_t(__builtin_ctz(nuls));
      return k < length ? k : length;
    }
    if (length <= 16) return length;
  } else {
    nuls = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(
               _mm_load_si128(reinterpret_cast<const __m128i *>(address & ~uintptr_t(15))), _mm_setzero_si128()))) >>
           (address & 15);
    if (nuls != 0) {
      const uint32_t k = uint32_t(__builtin_ctz(nuls));
      return k < length ? k : length;
    }
    if (16 - (address & 15) >= length) return length;
  }
  const uintptr_t offset = address & 15;
  const __m128i *chunk = reinterpret_cast<const __m128i *>(text - offset);
  uint32_t seen = 16 - uint32_t(offset);  // where the next aligned chunk starts
  nuls = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_load_si128(chunk + 1), _mm_setzero_si128())));
  if (nuls != 0) {
    const uint32_t k = seen + uint32_t(__builtin_ctz(nuls));
    return k < length ? k : length;
  }
  seen += 16;
  if (seen >= length) return length;
  return length_rest(chunk + 2, seen, length);
}

int8_t sse2_known = -1;

KRT_BOOLEAN strings_sse2() {
  if (sse2_known < 0) sse2_known = (cpu_features() & bit_SSE2) != 0;
  return KRT_BOOLEAN(sse2_known);
}

}  // namespace krt

namespace {
// The version KRT_LENGTH runs: chosen on the first call, which goes to
// length_first. A call through the pointer is the whole of the dispatch.
uint32_t length_first(const char *text, uint32_t length);
uint32_t (*length_version)(const char *, uint32_t) = length_first;

uint32_t length_first(const char *text, uint32_t length) {
  length_version = krt::strings_sse2() ? krt::length_sse2 : krt::length_word;
  return length_version(text, length);
}
}  // namespace

extern "C" {

uint32_t KRT_LENGTH(const char *text, uint32_t length) { return length_version(text, length); }

uint32_t _KRT_LENGTH(const char *text, uint32_t length) __attribute__((alias("KRT_LENGTH")));

}  // extern "C"
