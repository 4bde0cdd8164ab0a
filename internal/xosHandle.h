// The handles of the operating-system layer as the system library sees
// them: a file handle (KRT_File) is a buffered stream, a directory search
// keeps its directory stream in a 32-bit word. Pointers are 32 bits wide
// here, so both handles hold the pointer itself. Also the error number a
// failed stream call stands for, the stream calls of the operating-system
// layer taken past interrupting signals, and the file layer's transfers for
// readers and writers of text that must not pay a call per character.
#pragma once

#include <dirent.h>
#include <errno.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdio_ext.h>
#include <sys/types.h>

#include "krt_os.h"

namespace krt {

inline FILE *stream(KRT_File file) { return static_cast<FILE *>(file); }

inline DIR *dir_stream(uint32_t dir) { return reinterpret_cast<DIR *>(uintptr_t(dir)); }
inline uint32_t dir_handle(DIR *dir) { return uint32_t(reinterpret_cast<uintptr_t>(dir)); }

// The platform's error number of the failure just seen; a stream call that
// failed without setting one is still a failure.
inline int32_t error_number() { return errno != 0 ? errno : EIO; }

// ---- Stream calls past interrupting signals ----
//
// A signal whose handler was installed without SA_RESTART makes a blocked
// read or write of a pipe, a terminal or a socket fail with EINTR, and the
// stream keeps its error flag set. A read is simply taken up again: what was
// read before the signal stays counted or in the stream's buffer. A write
// cannot be: when writing out its buffer fails, the system library empties
// the buffer all the same, so what it held would be lost, and the count the
// write reports includes it. So every stream call that may write out a
// buffer runs with the signals held back; they are delivered when it
// returns. Signals that only faults raise stay open (a fault with its
// signal held back ends the program at once), and so does SIGPIPE, which
// only a failing write raises.

// Whether the read that just came up short was cut by a signal: at the end
// of the file there is no error, and errno is the failing call's.
inline bool interrupted(FILE *f) { return !feof(f) && ferror(f) && errno == EINTR; }

// Whether `length` more bytes fit in f's buffer, so that writing them makes
// no system call: the test the system library's own putc_unlocked makes. A
// line buffer, no buffer, or a stream that was reading never has room.
inline bool stays_buffered(FILE *f, size_t length) {
  return size_t(f->_IO_write_end - f->_IO_write_ptr) >= length;
}

// The signals a stream call never holds back.
constexpr int SIGNALS_LEFT_OPEN[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGPIPE};

// Holds the signals back around a stream call, keeping the mask they had.
inline void hold_signals(sigset_t *old) {
  sigset_t held;
  sigfillset(&held);
  for (int open : SIGNALS_LEFT_OPEN) sigdelset(&held, open);
  sigprocmask(SIG_BLOCK, &held, old);
}

// Delivers what was held back; errno stays the stream call's.
inline void release_signals(const sigset_t *old) {
  const int error = errno;
  sigprocmask(SIG_SETMASK, old, nullptr);
  errno = error;
}

// fread: short only at the end of the file or on an error.
inline size_t read_bytes(FILE *f, void *buffer, size_t length) {
  char *to = static_cast<char *>(buffer);
  size_t n = fread(to, 1, length, f);
  while (n < length && interrupted(f)) {
    clearerr(f);
    n += fread(to + n, 1, length - n, f);
  }
  return n;
}

// fwrite with the signals held back; out of line, as the rarer case.
[[gnu::noinline]] inline size_t write_held(FILE *f, const void *data, size_t length) {
  sigset_t old;
  hold_signals(&old);
  const size_t n = fwrite(data, 1, length, f);
  release_signals(&old);
  return n;
}

inline size_t write_bytes(FILE *f, const void *data, size_t length) {
  if (stays_buffered(f, length)) return fwrite(data, 1, length, f);
  return write_held(f, data, length);
}

// fflush; of every output stream when f is NULL.
inline int flush_stream(FILE *f) {
  if (f != nullptr && __fpending(f) == 0) return fflush(f);
  sigset_t old;
  hold_signals(&old);
  const int r = fflush(f);
  release_signals(&old);
  return r;
}

// fseeko, which writes out what is pending first.
inline int seek_stream(FILE *f, off_t offset, int origin) {
  if (__fpending(f) == 0) return fseeko(f, offset, origin);
  sigset_t old;
  hold_signals(&old);
  const int r = fseeko(f, offset, origin);
  release_signals(&old);
  return r;
}

// fclose writes out what is pending; its close is not taken up again, since
// the descriptor is gone whatever close reports.
inline int close_stream(FILE *f) {
  sigset_t old;
  hold_signals(&old);
  const int r = fclose(f);
  release_signals(&old);
  return r;
}

// KRT_fRead of one character, inline for readers that take text a character
// at a time: the same results (a count of 0 and no error at the end of the
// file, else the error number) at the cost of one getc.
inline int32_t read_char(KRT_File file, char *ch, uint32_t *count) {
  FILE *f = stream(file);
  int c;
  while ((c = getc(f)) == EOF && interrupted(f)) clearerr(f);
  if (c != EOF) {
    *ch = char(c);
    *count = 1;
    return 0;
  }
  *count = 0;
  if (feof(f)) return 0;
  return error_number();
}

// What ended a read_line.
enum class LineEnd { FULL, LF, END, ERROR };

LineEnd read_line_past_signal(KRT_File file, char *text, uint32_t max, uint32_t *count);

// read_char up to a line end, under one lock of the stream: at most `max`
// characters into text (*count of them), stopping after an LF, which is
// taken from the stream but not stored. The same characters and results
// as that many read_char calls; the error number is error_number().
inline LineEnd read_line(KRT_File file, char *text, uint32_t max, uint32_t *count) {
  FILE *f = stream(file);
  uint32_t n = 0;
  int c = 0;
  flockfile(f);
  while (n < max && (c = getc_unlocked(f)) != EOF && c != '\n') text[n++] = char(c);
  funlockfile(f);
  *count = n;
  if (n == max) return LineEnd::FULL;
  if (c == '\n') return LineEnd::LF;
  if (interrupted(f)) return read_line_past_signal(file, text, max, count);
  return feof(f) ? LineEnd::END : LineEnd::ERROR;
}

// The rest of a line whose reading a signal interrupted. Out of line, so
// that the loop of read_line keeps its registers.
[[gnu::noinline]] inline LineEnd read_line_past_signal(KRT_File file, char *text, uint32_t max,
                                                       uint32_t *count) {
  clearerr(stream(file));
  uint32_t more = 0;
  const LineEnd end = read_line(file, text + *count, max - *count, &more);
  *count += more;
  return end;
}

// KRT_fWrite of `length` characters without its count: 0, or the error
// number of a short write.
inline int32_t write_text(KRT_File file, const char *text, uint32_t length) {
  return write_bytes(stream(file), text, length) < length ? error_number() : 0;
}

inline int32_t write_char(KRT_File file, char c) {
  FILE *f = stream(file);
  const bool written = stays_buffered(f, 1) ? putc(c, f) != EOF : write_held(f, &c, 1) == 1;
  return written ? 0 : error_number();
}

}  // namespace krt
