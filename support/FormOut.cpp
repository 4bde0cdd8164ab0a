// Format interpreter that delivers its output in pieces through a write
// procedure: literal runs of the format as they stand, each conversion as
// one piece. It keeps no state; a program may call it from anywhere.
//
// Directives: % [flags] [width] [.precision] [l|h] conversion, with
//   flags       -  +  space  #  0 (as in C)
//   conversions d i (INTEGER), u (CARDINAL), x X o (CARDINAL in hex/octal),
//               c (CHAR), s (address of a NUL-terminated text; the
//               precision caps the characters taken), f e E g G (LONGREAL),
//               %% (a percent sign).
// The width is capped at 256 and the precision at 100; a length letter l or
// h is accepted and ignored. A directive that is cut off or unknown is
// written out as it stands.
//
// The argument list is a packed record, one field per conversion in format
// order: a 32-bit word for every conversion but the real ones, which take a
// LONGREAL (8 bytes, no padding). A conversion whose field lies beyond the
// list's size reads zero (and %s the empty text), so a format never reads
// outside the list. The layout code from the caller is not consulted.
#include <stdio.h>
#include <string.h>

#include "krt_lib.h"
#include "krtFormat.h"

namespace {

struct Args {
  const uint8_t *data;
  uint32_t size;
  uint32_t next;
  template <class T>
  T take() {
    T v{};
    if (next > size) return v;  // past the list: stays there
    if (data != nullptr && size - next >= sizeof v) memcpy(&v, data + next, sizeof v);
    next += sizeof v;
    return v;
  }
};

using krt::Directive;

// The flags C's formatted output knows.
constexpr char kFlags[] = "-+ #0";

// Room for '%', five flags, two 32-bit numbers with a '.', a length letter,
// the conversion and the NUL: no directive can be cut.
using CFormat = char[48];

// The C format of a directive, with the given conversion letters.
void c_directive(CFormat &out, const Directive &dir, const char *conversion) {
  char width[12] = "", precision[12] = "";
  if (dir.width > 0) snprintf(width, sizeof width, "%u", unsigned(dir.width));
  if (dir.has_precision) snprintf(precision, sizeof precision, ".%u", unsigned(dir.precision));
  snprintf(out, sizeof out, "%%%s%s%s%s", dir.flags, width, precision, conversion);
}

void pad(void *context, FormOut_WriteProc write, uint32_t count) {
  static const char spaces[] = "                                ";
  while (count > 0) {
    const uint32_t k = count < sizeof spaces - 1 ? count : sizeof spaces - 1;
    write(context, spaces, sizeof spaces - 1, k);
    count -= k;
  }
}

// Text of a known length goes out as it stands, padded to the width.
void put_text(void *context, FormOut_WriteProc write, const Directive &dir, const char *text,
              uint32_t length) {
  const bool left = strchr(dir.flags, '-') != nullptr;
  const uint32_t fill = dir.width > length ? dir.width - length : 0;
  if (!left) pad(context, write, fill);
  if (length > 0) write(context, text, length, length);
  if (left) pad(context, write, fill);
}

}  // namespace

extern "C" {

void FormOut_BEGIN(void) {}

void FormOut_format(void *context, FormOut_WriteProc write, const char *format,
                    uint32_t format_length, uint32_t, const void *args, uint32_t args_size) {
  Args list{static_cast<const uint8_t *>(args), args_size, 0};
  uint32_t i = 0, run = 0;
  while (i < format_length && format[i] != '\0') {
    if (format[i] != '%') {
      i++;
      continue;
    }
    if (i > run) write(context, format + run, i - run, i - run);
    Directive dir;
    const uint32_t end = krt::parse_directive(format, format_length, i + 1, kFlags, true, dir);
    if (end == 0) {  // cut off: the rest goes out as literal text
      run = i;
      break;
    }
    CFormat c_format;
    char piece[512];
    int length = -1;
    switch (dir.conversion) {
      case '%':
        write(context, "%", 1, 1);
        break;
      case 'd':
      case 'i':
        c_directive(c_format, dir, "d");
        length = snprintf(piece, sizeof piece, c_format, int(list.take<int32_t>()));
        break;
      case 'u':
      case 'x':
      case 'X':
      case 'o': {
        const char conversion[2] = {dir.conversion, '\0'};
        c_directive(c_format, dir, conversion);
        length = snprintf(piece, sizeof piece, c_format, unsigned(list.take<uint32_t>()));
        break;
      }
      case 'c': {
        const char ch = char(list.take<uint32_t>());
        put_text(context, write, dir, &ch, 1);
        break;
      }
      case 's': {
        const char *text = reinterpret_cast<const char *>(list.take<uintptr_t>());
        const uint32_t cap = dir.has_precision ? dir.precision : UINT32_MAX;
        uint32_t n = 0;
        if (text != nullptr)
          while (n < cap && text[n] != '\0') n++;
        put_text(context, write, dir, text, n);
        break;
      }
      case 'f':
      case 'e':
      case 'E':
      case 'g':
      case 'G': {
        const char conversion[2] = {dir.conversion, '\0'};
        c_directive(c_format, dir, conversion);
        length = snprintf(piece, sizeof piece, c_format, list.take<double>());
        break;
      }
      default:  // unknown: written out as it stands
        write(context, format + i, end - i, end - i);
        break;
    }
    if (length > 0) {
      const uint32_t n = uint32_t(length) < sizeof piece ? uint32_t(length) : sizeof piece - 1;
      write(context, piece, sizeof piece, n);
    }
    i = run = end;
  }
  uint32_t end = i;
  while (end < format_length && format[end] != '\0') end++;
  if (end > run) write(context, format + run, end - run, end - run);
}

}  // extern "C"
