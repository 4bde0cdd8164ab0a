// The processor's feature bits (CPUID leaf 1, EDX), asked once; 0 for a
// processor without CPUID. The bits are those <cpuid.h> names (bit_SSE,
// bit_SSE2).
#pragma once

#include <cpuid.h>
#include <stdint.h>

namespace krt {

inline uint32_t cpu_features() {
  // Plain statics, not an initialised one: that would need the C++ run-time's
  // guard, which C programs do not link.
  static bool asked = false;
  static uint32_t features = 0;
  if (!asked) {
    unsigned eax, ebx, ecx, edx;
    features = __get_cpuid(1, &eax, &ebx, &ecx, &edx) ? uint32_t(edx) : 0u;
    asked = true;
  }
  return features;
}

}  // namespace krt
