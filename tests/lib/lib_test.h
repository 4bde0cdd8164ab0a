// Helpers shared by the library-module tests.
#ifndef LIB_TEST_H
#define LIB_TEST_H

#include <stdint.h>
#include <string.h>

#include <string>

#include "catch_trap.h"
#include "krt_lib.h"
#include "krt_rts.h"

// What a call raised: its number and message, or number -1 when it
// completed. The body runs under a handler frame; nothing on the path the
// raise crosses needs a destructor.
struct Raised {
  int32_t number = -1;
  std::string message;
};

template <class F>
Raised raised(F f) {
  static char message[KRT_MESSAGE_SIZE + 1];
  int32_t number = -1;
  message[0] = '\0';
  if (!catch_trap([](void *p) { (*static_cast<F *>(p))(); }, &f, &number, message)) number = -1;
  return {number, number == -1 ? std::string() : std::string(message)};
}

// The text of a character array: up to its first NUL or its end.
inline std::string text_of(const char *a, uint32_t n) { return std::string(a, strnlen(a, n)); }

// Whether a module descriptor is on the registered list.
inline bool registered(const KRT_ModuleDesc *desc) {
  for (KRT_ModuleDesc *m = KRT_MODULES; m != nullptr; m = m->next)
    if (m == desc) return true;
  return false;
}

#endif
