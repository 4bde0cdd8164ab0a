// The part of the ISO module Strings that the library modules use.
#include "krt_lib.h"

extern "C" {

void Strings_BEGIN(void) {}

// a then b into dest; what does not fit is dropped, and the result ends in
// NUL when it is shorter than dest.
void Strings_Concat(const char *a, uint32_t a_length, const char *b, uint32_t b_length, char *dest,
                    uint32_t dest_length) {
  uint32_t n = 0;
  for (uint32_t i = 0; i < a_length && a[i] != '\0' && n < dest_length; i++) dest[n++] = a[i];
  for (uint32_t i = 0; i < b_length && b[i] != '\0' && n < dest_length; i++) dest[n++] = b[i];
  if (n < dest_length) dest[n] = '\0';
}

}  // extern "C"
