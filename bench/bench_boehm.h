// The peer collector, set up the same way in every run of every benchmark:
// one marker (GC_MARKERS=1, set before GC_INIT reads it), as our collector
// marks on one thread.
#pragma once

#include <gc.h>
#include <stdlib.h>

#include <cstdio>
#include <string>

// gc.h declares it to threaded clients alone; the library has it either way.
#ifndef GC_THREADS
extern "C" int GC_get_parallel(void);
#endif

namespace bench {

inline void boehm_start() {
  setenv("GC_MARKERS", "1", 1);
  GC_INIT();
}

// What the output says about the peer, from the library that runs.
inline std::string boehm_peer() {
  const unsigned v = GC_get_version();
  char text[128];
  std::snprintf(text, sizeof text, "Boehm GC %u.%u.%u, GC_MARKERS=1 (parallel marking %s)", v >> 16, (v >> 8) & 0xFF,
                v & 0xFF, GC_get_parallel() ? "ON" : "off");
  return text;
}

}  // namespace bench
