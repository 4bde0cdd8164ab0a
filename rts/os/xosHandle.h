// The handles of the operating-system layer as the system library sees
// them: a file handle (KRT_File) is a buffered stream, a directory search
// keeps its directory stream in a 32-bit word; and the error number a
// failed stream call stands for. Pointers are 32 bits wide here, so both
// handles hold the pointer itself.
#pragma once

#include <dirent.h>
#include <errno.h>
#include <stdint.h>
#include <stdio.h>

#include "krt_os.h"

namespace krt {

inline FILE *stream(KRT_File file) { return static_cast<FILE *>(file); }

inline DIR *dir_stream(uint32_t dir) { return reinterpret_cast<DIR *>(uintptr_t(dir)); }
inline uint32_t dir_handle(DIR *dir) { return uint32_t(reinterpret_cast<uintptr_t>(dir)); }

// The platform's error number of the failure just seen; a stream call that
// failed without setting one is still a failure.
inline int32_t error_number() { return errno != 0 ? errno : EIO; }

}  // namespace krt
