// The one reader of pointer-layout scripts (their grammar is beside the
// KRT_TAG_* values). Marking, the module roots, the fixing-up of registered
// scripts and their copying all step through a script with `each_item`, so
// the grammar is decoded here only; `each_place` is the one reading of the
// four kinds of item as places in memory.
#pragma once

#include "krt_heap.h"
#include "krt_rts.h"
#include "xrAssertions.h"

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

// Every place `s` names, with its positions counted from `base` (0 for a
// module's script, which holds addresses): `pointer(slot)` for each pointer
// slot, `record(td, at)` for each record once its descriptor is checked (a
// bad one stops with assertion `bad_record`, or `bad_array` in an array of
// records), and `done(item)` after each item. Marking and the module roots
// both take their places from here.
template <typename P, typename R, typename D>
__attribute__((always_inline)) inline void each_place(uint32_t base, const uint32_t *s, Assertion bad_record,
                                                      Assertion bad_array, P &&pointer, R &&record,
                                                      D &&done) {
  each_item(s, [&](const Item &item) {
    uint8_t *const first = reinterpret_cast<uint8_t *>(base + item.first);
    uint8_t *const last = reinterpret_cast<uint8_t *>(base + item.last);
    switch (item.kind) {
      case POINTER:
        pointer(reinterpret_cast<void **>(first));
        break;
      case POINTERS:
        each_element(first, last, 4, [&pointer](uint8_t *a) { pointer(reinterpret_cast<void **>(a)); });
        break;
      case RECORD: {
        KRT_TD *td = item.type();
        if (td->magic != KRT_TD_MAGIC) assertion_failed(bad_record);
        record(td, first);
        break;
      }
      case RECORDS: {
        KRT_TD *td = item.type();
        if (td->magic != KRT_TD_MAGIC) assertion_failed(bad_array);
        each_element(first, last, td->size, [&record, td](uint8_t *r) { record(td, r); });
        break;
      }
    }
    done(item);
  });
}

}  // namespace krt::xrScript
