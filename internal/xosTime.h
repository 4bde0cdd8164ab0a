// What xosTime lends the rest of the operating-system layer: the system
// library's times, which are 64-bit here (cmake/KrtOsLayer.cmake), as the
// 32-bit calendar time and the KRT_DateTime records of the interfaces.
#pragma once

#include <stdint.h>

#include "krt_os.h"

namespace krt {

// A time as the 32-bit calendar time of the interfaces: a time after
// 2038-01-19 03:14:07 UTC gives INT32_MAX, one before 1901-12-13 20:45:52
// UTC gives INT32_MIN.
inline int32_t calendar_time(int64_t time) {
  if (time > INT32_MAX) return INT32_MAX;
  if (time < INT32_MIN) return INT32_MIN;
  return int32_t(time);
}

// KRT_UnpackTime for a time of any width; for every 32-bit time exactly
// what KRT_UnpackTime gives.
void unpack_time(int64_t time, KRT_DateTime *unpacked);

}  // namespace krt
