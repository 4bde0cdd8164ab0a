// What the two format interpreters of the support layer (FormOut.cpp,
// Printf.cpp) share: the grammar of a directive, the bounds of its width and
// precision, and the reading of those numbers, so that a directive's text
// stays small whatever number the format spells.
#pragma once

#include <string.h>

#include "krt_types.h"

namespace krt {

constexpr uint32_t kMaxFieldWidth = 256, kMaxPrecision = 100;

// Reads the run of decimal digits at f[i], where the format ends at index n
// (a NUL also ends the run), moves i past the whole run and returns its
// value, or `limit` when the value is larger. The limit must stay below
// 400000000, so that the value read never wraps.
inline uint32_t bounded_number(const char *f, uint32_t n, uint32_t &i, uint32_t limit) {
  uint32_t value = 0;
  for (; i < n && f[i] >= '0' && f[i] <= '9'; i++)
    if (value <= limit) value = value * 10 + uint32_t(f[i] - '0');
  return value < limit ? value : limit;
}

// A directive: % [flags] [width] [.precision] [length letter] conversion.
struct Directive {
  char flags[6] = {};       // the first five flag characters, as written
  uint32_t flag_count = 0;
  uint32_t seen = 0;        // every flag written: bit k for flag_chars[k]
  uint32_t width = 0;
  bool has_precision = false;
  uint32_t precision = 0;
  char conversion = 0;
};

// Reads the directive whose '%' stands at f[i - 1] in a format that ends at
// index n or at a NUL. A dialect names the flags it knows (`flag_chars`,
// at most 32) and whether it takes a length letter l or h (read and
// ignored). Returns the index past the conversion, or 0 when the format
// ends inside the directive.
inline uint32_t parse_directive(const char *f, uint32_t n, uint32_t i, const char *flag_chars,
                                bool length_letters, Directive &dir) {
  for (; i < n && f[i] != '\0'; i++) {
    const char *flag = strchr(flag_chars, f[i]);
    if (flag == nullptr) break;
    dir.seen |= 1u << (flag - flag_chars);
    if (dir.flag_count < sizeof dir.flags - 1) dir.flags[dir.flag_count++] = f[i];
  }
  dir.width = bounded_number(f, n, i, kMaxFieldWidth);
  if (i < n && f[i] == '.') {
    i++;
    dir.has_precision = true;
    dir.precision = bounded_number(f, n, i, kMaxPrecision);
  }
  if (length_letters && i < n && (f[i] == 'l' || f[i] == 'h')) i++;
  if (i >= n || f[i] == '\0') return 0;
  dir.conversion = f[i];
  return i + 1;
}

}  // namespace krt
