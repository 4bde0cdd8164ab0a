// Oberon-2 string operations. A string ends at its first NUL or at the end
// of its array. Nothing raises: a result that does not fit is cut to leave
// room for the NUL, and positions outside the string make an operation do
// nothing. Positions and counts are INTEGERs (16 bits); lengths are computed
// in full, so arrays of any size are never read or written outside.
//
// Operations that write a destination work on a private copy of their
// source, so source and destination may be the same array.
#include <string.h>

#include "krt_lib.h"
#include "krt_rts.h"

namespace {

uint32_t initialised = 0;

int32_t integer(int32_t v) { return int16_t(v); }

int32_t length_of(const char *s, uint32_t n) { return int32_t(KRT_LENGTH(s, n)); }

int32_t min(int32_t a, int32_t b) { return a < b ? a : b; }

// A private copy of a value parameter, released with KRT_PFREE.
const char *copy_of(const char *s, uint32_t n) {
  KRT_PCOPY(reinterpret_cast<void **>(const_cast<char **>(&s)), n);
  return s;
}

void release(const char *copy) { KRT_PFREE(const_cast<char *>(copy)); }

}  // namespace

extern "C" {

const uint32_t O2Strings_offs[1] = {KRT_TAG_END};  // no global pointers
void *O2Strings_cmds[1] = {nullptr};
void *O2Strings_cnms[1] = {nullptr};
KRT_ModuleDesc O2Strings_desc = {nullptr,        nullptr,        "O2Strings", O2Strings_offs,
                                 O2Strings_cmds, O2Strings_cnms, nullptr};

void O2Strings_BEGIN(void) {
  if (initialised) return;
  initialised = 1;
  KRT_MODULE(&O2Strings_desc);
}

int16_t O2Strings_Length(const char *s, uint32_t s_length) { return int16_t(KRT_LENGTH(s, s_length)); }

// The inserted text is cut to the room left after pos, then the old tail to
// the room that remains. With no room at all (pos at the last element, or at
// the capacity of an array that holds no NUL) nothing changes.
void O2Strings_Insert(const char *source, uint32_t source_length, int32_t pos, char *dest,
                      uint32_t dest_length) {
  pos = integer(pos);
  const int32_t dest_len = length_of(dest, dest_length);
  int32_t n = length_of(source, source_length);
  if (n == 0 || pos < 0 || pos > dest_len) return;
  const int32_t room = int32_t(dest_length) - 1 - pos;
  n = min(n, room);
  if (n <= 0) return;
  const int32_t tail = min(dest_len - pos, room - n);
  source = copy_of(source, source_length);
  dest[pos + n + tail] = '\0';
  memmove(dest + pos + n, dest + pos, uint32_t(tail));
  memcpy(dest + pos, source, uint32_t(n));
  release(source);
}

// A destination that holds no NUL is left unchanged.
void O2Strings_Append(const char *extra, uint32_t extra_length, char *dest, uint32_t dest_length) {
  const uint32_t len = KRT_LENGTH(dest, dest_length);
  if (len >= dest_length) return;
  extra = copy_of(extra, extra_length);
  uint32_t n = KRT_LENGTH(extra, extra_length);
  if (n > dest_length - len - 1) n = dest_length - len - 1;
  memcpy(dest + len, extra, n);
  dest[len + n] = '\0';
  release(extra);
}

// A negative n, like a position outside the string, changes nothing.
void O2Strings_Delete(char *s, uint32_t s_length, int32_t pos, int32_t n) {
  pos = integer(pos);
  n = integer(n);
  const int32_t len = length_of(s, s_length);
  if (n <= 0 || pos < 0 || pos >= len) return;
  if (pos + n < len) {
    memmove(s + pos, s + pos + n, uint32_t(len - pos - n));
    s[len - n] = '\0';
  } else {
    s[pos] = '\0';
  }
}

// Never lengthens dest; its NUL is not touched. A negative position
// changes nothing.
void O2Strings_Replace(const char *source, uint32_t source_length, int32_t pos, char *dest,
                       uint32_t dest_length) {
  pos = integer(pos);
  const int32_t dest_len = length_of(dest, dest_length);
  if (pos < 0 || pos >= dest_len) return;
  source = copy_of(source, source_length);
  const int32_t n = min(length_of(source, source_length), dest_len - pos);
  memcpy(dest + pos, source, uint32_t(n));
  release(source);
}

void O2Strings_Extract(const char *source, uint32_t source_length, int32_t pos, int32_t n,
                       char *dest, uint32_t dest_length) {
  pos = integer(pos);
  n = integer(n);
  if (dest_length == 0) return;
  if (n <= 0 || dest_length == 1 || pos < 0 || uint32_t(pos) >= source_length || source[pos] == '\0') {
    dest[0] = '\0';
    return;
  }
  source = copy_of(source, source_length);
  const uint32_t limit = uint32_t(n) < dest_length - 1 ? uint32_t(n) : dest_length - 1;
  uint32_t k = 0;
  while (k < limit && uint32_t(pos) + k < source_length && source[pos + k] != '\0') {
    dest[k] = source[pos + k];
    k++;
  }
  dest[k] = '\0';
  release(source);
}

// The first occurrence of pattern in s at or after pos, by the C library's
// substring search over the two texts. Nothing is written, so no copies
// are needed. A negative position finds nothing.
int16_t O2Strings_Pos(const char *pattern, uint32_t pattern_length, const char *s, uint32_t s_length,
                      int32_t pos) {
  pos = integer(pos);
  const int32_t m = length_of(pattern, pattern_length), len = length_of(s, s_length);
  if (m == 0 || m > len || pos < 0 || pos > len - m) return -1;
  const void *hit = memmem(s + pos, uint32_t(len - pos), pattern, uint32_t(m));
  return hit == nullptr ? -1 : int16_t(static_cast<const char *>(hit) - s);
}

void O2Strings_Cap(char *s, uint32_t s_length) {
  for (uint32_t i = 0; i < s_length && s[i] != '\0'; i++) s[i] = char(KRT_CAP(uint8_t(s[i])));
}

}  // extern "C"

