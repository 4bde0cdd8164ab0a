// Invariants the code relies on without handling their breach: states that
// cannot happen unless memory was overwritten or a record was used against
// its contract. Builds made for finding faults (without NDEBUG: Debug and
// the sanitizer builds) stop the program with the place when one does not
// hold; release builds go on as the code after the check says, as before.
// KRT_INVARIANT(kind, cond) names what was broken ("heap", "channel", ...).
#pragma once

#include <stdio.h>
#include <stdlib.h>

#if !defined(NDEBUG)
namespace krt {

// A broken invariant cannot be trusted to report through the exception
// machinery: a fixed message on the error stream, then the end.
[[noreturn]] inline void invariant_failed(const char *kind, const char *what, const char *file,
                                          int line) {
  fprintf(stderr, "%s invariant broken at %s:%d: %s\n", kind, file, line, what);
  abort();
}

}  // namespace krt
#define KRT_INVARIANT(kind, cond) \
  ((cond) ? (void)0 : krt::invariant_failed(kind, #cond, __FILE__, __LINE__))
#else
#define KRT_INVARIANT(kind, cond) ((void)0)
#endif
