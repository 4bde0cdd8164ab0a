// The handles of the operating-system layer as the system library sees
// them: a file handle (KRT_File) is a buffered stream, a directory search
// keeps its directory stream in a 32-bit word. Pointers are 32 bits wide
// here, so both handles hold the pointer itself. Also the error number a
// failed stream call stands for, and the file layer's transfers for readers
// and writers of text that must not pay a call per character.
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

// KRT_fRead of one character, inline for readers that take text a character
// at a time: the same results (a count of 0 and no error at the end of the
// file, else the error number) at the cost of one getc.
inline int32_t read_char(KRT_File file, char *ch, uint32_t *count) {
  FILE *f = stream(file);
  const int c = getc(f);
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
  return feof(f) ? LineEnd::END : LineEnd::ERROR;
}

// KRT_fWrite of `length` characters without its count: 0, or the error
// number of a short write.
inline int32_t write_text(KRT_File file, const char *text, uint32_t length) {
  return fwrite(text, 1, length, stream(file)) < length ? error_number() : 0;
}

inline int32_t write_char(KRT_File file, char c) {
  return putc(c, stream(file)) == EOF ? error_number() : 0;
}

}  // namespace krt
