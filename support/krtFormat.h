// What the two format interpreters of the support layer (FormOut.cpp,
// Printf.cpp) share: the bounds of a directive's width and precision, and
// the reading of those numbers, so that a directive's text stays small
// whatever number the format spells.
#pragma once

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

}  // namespace krt
