// The file layer under the channel devices: files over the system library's
// buffered streams. Every operation but opening returns 0 or errno; opening
// returns an open result. Files of any size open (the layer is built with
// 64-bit offsets), and positions and sizes are reported at their true
// 64-bit value; seeking takes a target that fits 32 bits, so from the start
// only positions 0 to 2^31-1 are reached.
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <unistd.h>

#include "krt_os.h"
#include "krt_rts.h"
#include "xosHandle.h"

static_assert(sizeof(off_t) == 8, "the operating-system layer is built with 64-bit offsets");

extern "C" {

uint32_t KRT_fAccessRead = 1;
uint32_t KRT_fAccessWrite = 2;
uint32_t KRT_fModeNew = 4;
uint32_t KRT_fModeText = 8;
uint32_t KRT_fModeRaw = 16;

}  // extern "C"

namespace {

using krt::error_number;
using krt::flush_stream;
using krt::seek_stream;
using krt::stream;

// The fopen mode of a set of open flags: without New the file must exist and
// is never truncated; with New it is created or emptied and readable only
// when Read is asked for. Raw plays no part: text wins when both are set.
void open_mode(uint32_t flags, char mode[4]) {
  const bool is_new = (flags & KRT_fModeNew) != 0;
  const bool read = (flags & KRT_fAccessRead) != 0;
  const bool write = (flags & KRT_fAccessWrite) != 0;
  int n = 0;
  mode[n++] = is_new ? 'w' : 'r';
  if (is_new ? read : write) mode[n++] = '+';
  if ((flags & KRT_fModeText) == 0) mode[n++] = 'b';
  mode[n] = '\0';
}

int32_t open_result(int error) {
  switch (error) {
    case ENOENT: return KRT_fNoSuchFile;
    case EMFILE: return KRT_fTooManyOpen;
    case EACCES: return KRT_fNoPermission;
    case ENOSPC: return KRT_fNoRoom;
    case EISDIR: return KRT_fWrongFileType;
    default: return KRT_fOtherProblem;
  }
}

void store_position(KRT_INT64 *position, off_t at) {
  position->low = uint32_t(uint64_t(at));
  position->high = uint32_t(uint64_t(at) >> 32);
}

}  // namespace

extern "C" {

KRT_BOOLEAN KRT_IsMixAllowed(void) { return 1; }

int32_t KRT_fOpen(KRT_File *file, const char *name, uint32_t flags) {
  const uint32_t text_and_raw = KRT_fModeText | KRT_fModeRaw;
  if ((flags & text_and_raw) == text_and_raw && !KRT_IsMixAllowed()) return KRT_fNoMixedOps;
  char mode[4];
  open_mode(flags, mode);
  FILE *f = fopen(name, mode);
  if (f == nullptr) return open_result(errno);
  *file = f;
  return KRT_fOpened;
}

int32_t KRT_fClose(KRT_File *file) { return krt::close_stream(stream(*file)) == 0 ? 0 : -1; }

// A short read at the end of the file is a success with a smaller count.
// Transfers go on past interrupting signals (xosHandle.h).
int32_t KRT_fRead(KRT_File file, void *buffer, uint32_t length, uint32_t *count) {
  const size_t n = krt::read_bytes(stream(file), buffer, length);
  *count = uint32_t(n);
  if (n == length || feof(stream(file))) return 0;
  return error_number();
}

int32_t KRT_fWrite(KRT_File file, const void *buffer, uint32_t length, uint32_t *count) {
  const size_t n = krt::write_bytes(stream(file), buffer, length);
  *count = uint32_t(n);
  return n < length ? error_number() : 0;
}

// With origin 0 the position reached is the target; from the current
// position or the end it may lie beyond 2^31-1 and is reported as it is.
int32_t KRT_fSeek(KRT_File file, KRT_INT64 *position, int32_t origin) {
  int32_t target;
  if (KRT_64TOINT(&target, position->low, position->high)) return 1;
  if (seek_stream(stream(file), target, origin) != 0) return error_number();
  const off_t at = ftello(stream(file));
  if (at == -1) return error_number();
  store_position(position, at);
  return 0;
}

int32_t KRT_fTell(KRT_File file, KRT_INT64 *position) {
  const off_t at = ftello(stream(file));
  if (at == -1) return error_number();
  store_position(position, at);
  return 0;
}

// The position is put back; a failure after the move to the end leaves the
// stream at the end.
int32_t KRT_fSize(KRT_File file, KRT_INT64 *size) {
  FILE *f = stream(file);
  const off_t at = ftello(f);
  if (at == -1) return error_number();
  if (seek_stream(f, 0, SEEK_END) != 0) return error_number();
  const off_t end = ftello(f);
  if (end == -1) return error_number();
  if (seek_stream(f, at, SEEK_SET) != 0) return error_number();
  store_position(size, end);
  return 0;
}

int32_t KRT_fFlush(KRT_File file) { return flush_stream(stream(file)) != 0 ? error_number() : 0; }

// The file's length becomes the current position, which does not move. A
// position beyond 2^31-1, which KRT_ChSize cannot take, gives EOVERFLOW and
// leaves the length alone (after the flush).
int32_t KRT_fChSize(KRT_File file) {
  if (flush_stream(stream(file)) != 0) return error_number();
  const off_t at = ftello(stream(file));
  if (at == -1) return error_number();
  if (at > INT32_MAX) return EOVERFLOW;
  if (KRT_ChSize(file, int32_t(at)) != 0) return error_number();
  return 0;
}

int32_t KRT_fGetStd(KRT_File *file, int32_t which) {
  *file = which == 0 ? stdin : which == 1 ? stdout : stderr;
  return 0;
}

// The standard stream's descriptor becomes a duplicate of the handle's: the
// stream objects stay as they are. An output stream is flushed first, so
// that what was written before the change still goes where it was meant to.
int32_t KRT_fSetStd(KRT_File file, int32_t which) {
  FILE *standard = which == 0 ? stdin : which == 1 ? stdout : stderr;
  if (which != 0) flush_stream(standard);
  return dup2(fileno(stream(file)), fileno(standard));
}

int32_t KRT_fGetFileType(KRT_File file) { return KRT_GetFileType(file); }

void KRT_fGetXAttrs(KRT_File, uint32_t *) {}
void KRT_fSetXAttrs(KRT_File, uint32_t) {}

}  // extern "C"
