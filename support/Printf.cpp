// Formatted text into a buffer, for the diagnostic dumps: %s, %d, %u, %x, %X,
// %c and %% with an optional '-' flag, '0' flag and width; the two characters
// backslash and n in a format stand for a line end. Arguments come as a
// record of 32-bit words, one per conversion.
#include <stdio.h>
#include <string.h>

#include "krt_iso.h"
#include "krt_rts.h"

namespace {

struct Out {
  char *dest;
  uint32_t capacity;
  uint32_t pos;
  void put(char c) {
    if (pos + 1 < capacity) dest[pos] = c;
    pos++;
  }
  void put_field(const char *text, uint32_t n, uint32_t width, bool left, char pad) {
    if (!left)
      for (uint32_t i = n; i < width; i++) put(pad);
    for (uint32_t i = 0; i < n; i++) put(text[i]);
    if (left)
      for (uint32_t i = n; i < width; i++) put(' ');
  }
};

}  // namespace

extern "C" void Printf_sprintf(char *dest, uint32_t capacity, const char *format,
                               uint32_t format_length, const void *args, uint32_t args_size) {
  if (capacity == 0) return;
  Out out{dest, capacity, 0};
  const uint32_t *arg = static_cast<const uint32_t *>(args);
  const uint32_t arg_count = args_size / 4;
  uint32_t next_arg = 0;
  auto take = [&]() { return next_arg < arg_count ? arg[next_arg++] : 0u; };
  for (uint32_t i = 0; i < format_length && format[i] != '\0'; i++) {
    const char c = format[i];
    if (c == '\\' && i + 1 < format_length && format[i + 1] == 'n') {
      out.put('\n');
      i++;
      continue;
    }
    if (c != '%' || i + 1 >= format_length) {
      out.put(c);
      continue;
    }
    i++;
    bool left = false;
    char pad = ' ';
    for (; i < format_length && (format[i] == '-' || format[i] == '0'); i++) {
      if (format[i] == '-') left = true;
      else pad = '0';
    }
    uint32_t width = 0;
    for (; i < format_length && format[i] >= '0' && format[i] <= '9'; i++)
      width = width * 10 + uint32_t(format[i] - '0');
    if (i >= format_length) break;
    char digits[16];
    switch (format[i]) {
      case 's': {
        const char *s = reinterpret_cast<const char *>(take());
        if (s == nullptr) s = "";
        out.put_field(s, uint32_t(strlen(s)), width, left, ' ');
        break;
      }
      case 'd': out.put_field(digits, uint32_t(snprintf(digits, sizeof digits, "%d", int32_t(take()))), width, left, pad); break;
      case 'u': out.put_field(digits, uint32_t(snprintf(digits, sizeof digits, "%u", take())), width, left, pad); break;
      case 'x': out.put_field(digits, uint32_t(snprintf(digits, sizeof digits, "%x", take())), width, left, pad); break;
      case 'X': out.put_field(digits, uint32_t(snprintf(digits, sizeof digits, "%X", take())), width, left, pad); break;
      case 'c': digits[0] = char(take()); out.put_field(digits, 1, width, left, ' '); break;
      default: out.put(format[i]); break;
    }
  }
  dest[out.pos < capacity ? out.pos : capacity - 1] = '\0';
}
