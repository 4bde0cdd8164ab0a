// The minimal file layer for simple clients: open in one of three fixed
// ways, close, seek, and read or write whole blocks, each reporting success
// as a BOOLEAN; and the console output of the run-time's reports. Files of
// any size open (the layer is built with 64-bit offsets); the positions
// sought are 32-bit.
#include <stdio.h>
#include <sys/types.h>

#include "krt_os.h"
#include "krt_rts.h"
#include "xosHandle.h"

static_assert(sizeof(off_t) == 8, "the operating-system layer is built with 64-bit offsets");

namespace {

using krt::stream;

// The handle is written only when the file could be opened.
KRT_BOOLEAN open_as(KRT_File *file, const char *name, const char *mode) {
  FILE *f = fopen(name, mode);
  if (f == nullptr) return 0;
  *file = f;
  return 1;
}

}  // namespace

extern "C" {

void KRT_StdOut(const char *text, uint32_t length) { krt::write_bytes(stdout, text, length); }

void KRT_StdOutFlush(void) {}

KRT_BOOLEAN KRT_FileOpenRead(KRT_File *file, const char *name) { return open_as(file, name, "r"); }

// Writing starts a file afresh: a missing file is created, an existing one
// emptied.
KRT_BOOLEAN KRT_FileOpenWrite(KRT_File *file, const char *name) {
  return open_as(file, name, "w");
}

KRT_BOOLEAN KRT_FileOpenRW(KRT_File *file, const char *name) { return open_as(file, name, "r+"); }

KRT_BOOLEAN KRT_FileClose(KRT_File file) { return krt::close_stream(stream(file)) == 0; }

KRT_BOOLEAN KRT_FileSeek(KRT_File file, const int32_t *position, int32_t origin) {
  return krt::seek_stream(stream(file), *position, origin) == 0;
}

// A negative length is no block at all: it fails without touching the
// buffer or the stream. Transfers go on past interrupting signals
// (xosHandle.h).
KRT_BOOLEAN KRT_FileRead(KRT_File file, void *buffer, const int32_t *length) {
  if (*length < 0) return 0;
  return krt::read_bytes(stream(file), buffer, size_t(*length)) == size_t(*length);
}

KRT_BOOLEAN KRT_FileWrite(KRT_File file, const void *buffer, const int32_t *length) {
  if (*length < 0) return 0;
  return krt::write_bytes(stream(file), buffer, size_t(*length)) == size_t(*length);
}

}  // extern "C"
