// Formatted text into a buffer, for the diagnostic dumps.
//
// Directives: % [flags] [width] [.precision] conversion, with
//   flags        -  (left-justify in the field), 0 (pad numbers with zeros
//                   after the sign; ignored with - or with a precision)
//   conversions  d (INTEGER), u (CARDINAL), x X (CARDINAL in hexadecimal),
//                c (CHAR, padded with blanks; a precision is ignored),
//                s (address of a NUL-terminated text, NIL for the empty
//                text, padded with blanks; the precision caps the
//                characters read), %% (a percent sign; flags, width and
//                precision are ignored)
// which mean what they mean in C: the precision of a number is its least
// count of digits, and a precision of 0 prints the value 0 as no digits.
// The width is capped at 256 and the precision at 100, as in FormOut.
// The two characters backslash and n stand for a line end. A directive
// that the end of the format cuts off, or whose conversion is none of the
// above, is written out as it stands and takes no argument.
//
// The format ends at its first NUL or after format_length characters,
// whichever comes first. The arguments are a record of 32-bit words at any
// alignment, one per conversion but %%, in format order. A word that does
// not lie wholly within the record's args_size bytes reads as 0: a missing
// number prints as 0, a missing text as the empty text, a missing character
// as the character 0 (which, as in C, is written like any other).
//
// The destination receives at most capacity - 1 characters followed by a
// NUL; the rest of the text is dropped, and the bytes after the NUL keep
// what they held. With capacity 0 nothing is written and the destination
// may be NIL. The work done is bounded by the capacity and the format's
// length, whatever widths the format spells.
#include <string.h>

#include "krtFormat.h"
#include "krt_iso.h"

namespace {

// Where the next character goes and how many more fit before the NUL.
// pos + room stays capacity - 1, so no position is ever computed past the
// destination.
struct Out {
  char *dest;
  uint32_t pos;
  uint32_t room;
  void put(const char *text, uint32_t n) {
    if (n > room) n = room;
    memcpy(dest + pos, text, n);
    pos += n;
    room -= n;
  }
  void fill(char c, uint32_t n) {
    if (n > room) n = room;
    memset(dest + pos, c, n);
    pos += n;
    room -= n;
  }
};

struct Args {
  const uint8_t *data;
  uint32_t size;
  uint32_t next;  // never above size
  uint32_t take() {
    uint32_t v = 0;
    if (size - next < sizeof v) {
      next = size;
      return v;
    }
    memcpy(&v, data + next, sizeof v);
    next += sizeof v;
    return v;
  }
};

using krt::Directive;

// The flags this dialect knows: '-' left-justifies, '0' pads with zeros.
constexpr char kFlags[] = "-0";
bool left(const Directive &dir) { return (dir.seen & 1) != 0; }
bool zeros(const Directive &dir) { return (dir.seen & 2) != 0; }

// Pads `length` characters that put_body writes to the width.
template <class Body>
void put_field(Out &out, const Directive &dir, uint32_t length, Body put_body) {
  const uint32_t fill = dir.width > length ? dir.width - length : 0;
  if (!left(dir)) out.fill(' ', fill);
  put_body();
  if (left(dir)) out.fill(' ', fill);
}

void put_number(Out &out, const Directive &dir, bool negative, uint32_t magnitude, uint32_t base,
                const char *digit_chars) {
  char digits[krt::kMaxPrecision + 16];
  uint32_t first = sizeof digits;
  for (; magnitude != 0; magnitude /= base) digits[--first] = digit_chars[magnitude % base];
  const uint32_t least = dir.has_precision ? dir.precision : 1;
  while (sizeof digits - first < least) digits[--first] = '0';
  const uint32_t count = sizeof digits - first, length = count + (negative ? 1 : 0);
  if (zeros(dir) && !left(dir) && !dir.has_precision) {
    if (negative) out.put("-", 1);
    out.fill('0', dir.width > length ? dir.width - length : 0);
    out.put(digits + first, count);
    return;
  }
  put_field(out, dir, length, [&] {
    if (negative) out.put("-", 1);
    out.put(digits + first, count);
  });
}

// A text is read no further than can show: once it is as long as both the
// room and the width, its length no longer changes the output.
void put_text(Out &out, const Directive &dir, const char *text) {
  uint32_t limit = out.room > dir.width ? out.room : dir.width;
  if (dir.has_precision && dir.precision < limit) limit = dir.precision;
  if (text == nullptr) text = "";
  uint32_t n = 0;
  while (n < limit && text[n] != '\0') n++;
  put_field(out, dir, n, [&] { out.put(text, n); });
}

}  // namespace

extern "C" void Printf_sprintf(char *dest, uint32_t capacity, const char *format,
                               uint32_t format_length, const void *args, uint32_t args_size) {
  if (capacity == 0) return;
  Out out{dest, 0, capacity - 1};
  Args list{static_cast<const uint8_t *>(args), args_size, 0};
  const char *f = format;
  const uint32_t n = format_length;
  uint32_t i = 0;
  while (i < n && f[i] != '\0' && out.room > 0) {
    if (f[i] == '\\' && i + 1 < n && f[i + 1] == 'n') {
      out.put("\n", 1);
      i += 2;
      continue;
    }
    if (f[i] != '%') {
      out.put(f + i, 1);
      i++;
      continue;
    }
    const uint32_t start = i;
    Directive dir;
    const uint32_t end = krt::parse_directive(f, n, i + 1, kFlags, false, dir);
    if (end == 0) {  // cut off: the format ends here
      uint32_t cut = start;
      while (cut < n && f[cut] != '\0') cut++;
      out.put(f + start, cut - start);
      break;
    }
    i = end - 1;  // at the conversion
    switch (dir.conversion) {
      case '%':
        out.put("%", 1);
        break;
      case 'd': {
        const uint32_t v = list.take();
        const bool negative = int32_t(v) < 0;
        put_number(out, dir, negative, negative ? 0u - v : v, 10, "0123456789");
        break;
      }
      case 'u': put_number(out, dir, false, list.take(), 10, "0123456789"); break;
      case 'x': put_number(out, dir, false, list.take(), 16, "0123456789abcdef"); break;
      case 'X': put_number(out, dir, false, list.take(), 16, "0123456789ABCDEF"); break;
      case 'c': {
        const char c = char(list.take());
        put_field(out, dir, 1, [&] { out.put(&c, 1); });
        break;
      }
      case 's': put_text(out, dir, reinterpret_cast<const char *>(uintptr_t(list.take()))); break;
      default:  // unknown: written out as it stands
        out.put(f + start, i + 1 - start);
        break;
    }
    i++;
  }
  dest[out.pos] = '\0';
}
