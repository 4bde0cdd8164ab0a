// A record's type descriptor as the compiler lays one out: size, name,
// pointer-offsets script, the base types of its ancestors then itself, and
// a valid magic word.
#pragma once

#include <cstring>

#include "krt_types.h"

inline void make_type_desc(KRT_TD &t, const char *name, uint32_t size, const uint32_t *offsets,
                           const KRT_TD *parent = nullptr) {
  std::memset(&t, 0, sizeof t);
  t.size = size;
  t.name = name;
  t.level = parent ? int16_t(parent->level + 1) : 0;
  if (parent) std::memcpy(t.base, parent->base, sizeof t.base);
  t.base[t.level] = &t;
  t.offsets = offsets;
  t.actual = &t;
  t.magic = KRT_TD_MAGIC;
}
