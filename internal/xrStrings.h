// The variants behind KRT_LENGTH and KRT_STRCMP_PROC, for the module pair
// xrStrings/xrStrCmp and for the tests that check each variant on its own.
// The entry points choose once, on their first call: SSE2 when the
// processor has it, else the word-at-a-time versions.
#ifndef KRT_XRSTRINGS_H
#define KRT_XRSTRINGS_H

#include "krt_types.h"

namespace krt {

// Whether the processor has SSE2 (asked once; sse2_known is -1 until then).
KRT_BOOLEAN strings_sse2();
extern int8_t sse2_known;

// Word at a time: never reads outside the arrays.
uint32_t length_word(const char *text, uint32_t length);
int32_t strcmp_word(const char *a, uint32_t a_length, const char *b, uint32_t b_length);

// SSE2, 16 characters at a time. They may read past an array's end, but
// never into a page the array does not touch: only inside an aligned
// 16-byte chunk that holds part of the array, or 16 bytes from a place at
// least 16 bytes before its page's end. Call them only when strings_sse2()
// is TRUE.
uint32_t length_sse2(const char *text, uint32_t length);
int32_t strcmp_sse2(const char *a, uint32_t a_length, const char *b, uint32_t b_length);

// What every function of the SSE2 versions carries, those that read memory
// and those inlined into them alike: SSE2, and no AddressSanitizer checks,
// as the sanitizer knows nothing of pages and would report the deliberate
// reads past an array's end.
#define KRT_CHUNK_READS __attribute__((target("sse2"), no_sanitize_address))

// The word-at-a-time helpers both modules use. A word may be read at any
// address (the arrays are character arrays) and alias any type.
namespace words {
typedef uint32_t __attribute__((may_alias, aligned(1))) word_alias;

inline uint32_t load_word(const uint8_t *p) { return *reinterpret_cast<const word_alias *>(p); }

constexpr uint32_t kOnes = 0x01010101u, kHighs = 0x80808080u;

// Bit 7 of each byte that is NUL (exact for the lowest NUL byte of the word).
inline uint32_t nul_bytes(uint32_t w) { return (w - kOnes) & ~w & kHighs; }
}  // namespace words

}  // namespace krt

#endif
