// The one reader of pointer-layout scripts (their grammar is beside the
// KRT_TAG_* values). Marking, the module roots, the fixing-up of registered
// scripts and their copying all step through a script with `each_item`, so
// the grammar is decoded here only.
#pragma once

#include "krt_heap.h"

namespace krt::xrScript {

enum Kind { POINTER, POINTERS, RECORD, RECORDS };

struct Item {
  Kind kind;
  uint32_t first;   // the pointer, the record, or the first element
  uint32_t last;    // arrays: the last element
  uint32_t *td;     // records: the script word naming their descriptor
  KRT_TD *type() const { return reinterpret_cast<KRT_TD *>(*td); }
};

// Calls `visit` with every item of `s` in order; returns the end tag. Plain
// pointers, by far the most common items, are told apart first: positions
// above the tags are theirs.
template <typename F>
__attribute__((always_inline)) inline const uint32_t *each_item(const uint32_t *s, F &&visit) {
  for (;;) {
    uint32_t *w = const_cast<uint32_t *>(s);
    if (w[0] > KRT_TAG_REC) {
      visit(Item{POINTER, w[0], 0, nullptr});
      s += 1;
    } else if (w[0] == KRT_TAG_END) {
      return s;
    } else if (w[0] == KRT_TAG_REC) {
      visit(Item{RECORD, w[2], 0, &w[1]});
      s += 3;
    } else if (w[0] == KRT_TAG_ARR && w[2] == KRT_TAG_REC) {
      visit(Item{RECORDS, w[4], w[1], &w[3]});
      s += 5;
    } else if (w[0] == KRT_TAG_ARR) {
      visit(Item{POINTERS, w[2], w[1], nullptr});
      s += 3;
    } else {
      visit(Item{POINTER, w[0], 0, nullptr});  // position 0: before the record
      s += 1;
    }
  }
}

// Bytes a script occupies, its end tag included; a missing script has only
// the end tag.
inline uint32_t length(const uint32_t *s) {
  if (s == nullptr) return 4;
  return 4 * uint32_t(each_item(s, [](const Item &) {}) - s + 1);
}

// Steps through elements of `size` bytes from first to last, both included;
// an element of size 0 is visited once.
template <typename F>
inline void each_element(uint8_t *first, uint8_t *last, uint32_t size, F &&visit) {
  for (uint8_t *a = first; a <= last; a += size) {
    visit(a);
    if (size == 0) break;
  }
}

}  // namespace krt::xrScript
