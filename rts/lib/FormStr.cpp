// Formatted text into character arrays through FormOut, and the scanner of
// whole numbers in the languages' notation: decimal, octal with the suffix B
// or C, hexadecimal with the suffix H, with an optional sign.
#include "krt_lib.h"
#include "krt_rts.h"

namespace {

uint32_t initialised = 0;

// What FormOut hands back to format_app. Layout fixed: three words.
struct OutContext {
  char *dest;
  uint32_t high;  // capacity - 1
  uint32_t pos;   // next write position
};

// Writes pieces up to the highest index and no further: the last element
// stays for the NUL, and text past it is dropped. The piece's element count
// is not consulted; count never exceeds it.
void format_app(void *context, const char *text, uint32_t, uint32_t count) {
  OutContext *out = static_cast<OutContext *>(context);
  const uint32_t end = out->pos + count;
  const uint32_t limit = end < out->high ? end : out->high;
  for (uint32_t k = 0; out->pos < limit; k++) out->dest[out->pos++] = text[k];
}

// Formats from position pos of dest and returns the position past the
// text. An array of no elements has no room even for the NUL.
uint32_t format_into(char *dest, uint32_t dest_length, uint32_t pos, const char *format,
                     uint32_t format_length, const void *args, uint32_t args_size) {
  if (dest_length == 0) return pos;
  KRT_PCOPY(reinterpret_cast<void **>(const_cast<char **>(&format)), format_length);
  OutContext out = {dest, dest_length - 1, pos};
  FormOut_format(&out, format_app, format, format_length, 48, args, args_size);
  if (out.pos <= out.high) dest[out.pos] = '\0';
  KRT_PFREE(const_cast<char *>(format));
  return out.pos;
}

// KRT_CAP's mapping (a to z only), inline in the scanner's loop.
uint32_t cap(char ch) {
  const uint32_t c = uint8_t(ch);
  return c - 'a' <= 'z' - 'a' ? c - 32 : c;
}

// The value of each character as a digit (0 to 9, A to F and a to f: 0 to
// 15), kSuffixH for H and h, kNotDigit for the rest.
enum : uint8_t { kSuffixH = 16, kNotDigit = 17 };
constexpr struct DigitTable {
  uint8_t value[256];
  constexpr DigitTable() : value() {
    for (int c = 0; c < 256; c++) value[c] = kNotDigit;
    for (int c = '0'; c <= '9'; c++) value[c] = uint8_t(c - '0');
    for (int c = 'A'; c <= 'F'; c++) value[c] = value[c + 32] = uint8_t(c - 'A' + 10);
    value['H'] = value['h'] = kSuffixH;
  }
  constexpr uint8_t operator[](uint32_t c) const { return value[c]; }
} kDigit;

bool is_number_char(const char *s, uint32_t high, uint32_t i) {
  if (i > high) return false;
  const uint32_t ch = cap(s[i]);
  return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F') || ch == 'H';
}

}  // namespace

extern "C" {

void FormStr_BEGIN(void) {
  if (initialised) return;
  initialised = 1;
  FormOut_BEGIN();
}

void FormStr_print(char *dest, uint32_t dest_length, const char *format, uint32_t format_length,
                   const void *args, uint32_t args_size) {
  format_into(dest, dest_length, 0, format, format_length, args, args_size);
}

void FormStr_append(char *dest, uint32_t dest_length, const char *format, uint32_t format_length,
                    const void *args, uint32_t args_size) {
  format_into(dest, dest_length, KRT_LENGTH(dest, dest_length), format, format_length, args, args_size);
}

void FormStr_image(char *dest, uint32_t dest_length, uint32_t *position, const char *format,
                   uint32_t format_length, const void *args, uint32_t args_size) {
  *position = format_into(dest, dest_length, *position, format, format_length, args, args_size);
}

// Scanning starts at p on a number character. A run of decimal digits that
// ends on anything but a number character is a decimal number, the common
// case, read with one accumulator. Any other run is read again from p with
// three accumulators side by side, one per base; the suffix, or the
// character that ends the digits, decides which one is the number. Each
// stops accumulating once its value no longer fits 32 bits.
void FormStr_iscan(int32_t *number, const char *s, uint32_t s_length, uint32_t *position,
                   KRT_BOOLEAN *done) {
  *done = 0;
  if (s_length == 0) return;
  const uint32_t high = s_length - 1;
  uint32_t p = *position;
  if (p > high) return;
  while (s[p] == ' ') {
    *position = ++p;
    if (p > high) return;
  }
  if (s[p] == '\0') return;
  const bool negative = s[p] == '-';
  if (s[p] == '+' || s[p] == '-') *position = ++p;
  if (!is_number_char(s, high, p)) return;
  if (!(s[p] >= '0' && s[p] <= '9') && !is_number_char(s, high, p + 1)) return;
  auto signed_value = [negative](uint32_t v) { return int32_t(negative && v != 0x80000000u ? 0u - v : v); };

  uint32_t dec = 0, q = p;
  bool dec_fits = true;
  for (uint32_t d; q <= high && (d = uint32_t(uint8_t(s[q])) - '0') <= 9; q++) {
    if (!dec_fits) continue;
    if (dec < 214748364u || (dec == 214748364u && d <= 8)) dec = dec * 10 + d;  // at most 2^31
    else dec_fits = false;
  }
  if (!is_number_char(s, high, q)) {
    *number = signed_value(dec);
    *done = dec_fits;
    *position = q;
    return;
  }

  // The run of characters that are digits in some base (the sixteen of
  // base 16), read once: its hexadecimal value and its largest digit. The
  // character after it decides: H reads the run as hexadecimal; B or C as
  // its last character (it ends the run, so no number character follows
  // it) marks the digits before it as octal; anything else leaves a
  // decimal number. The octal and decimal values are read again from the
  // run, where they apply.
  uint32_t hex = 0, top = 0, d;
  bool hex_fits = true;
  for (q = p; q <= high && (d = kDigit[uint8_t(s[q])]) < 16; q++) {
    if (hex_fits) {
      hex_fits = hex < 0x10000000u;
      if (hex_fits) hex = hex * 16 + d;
    }
    top = d > top ? d : top;
  }
  if (q <= high && kDigit[uint8_t(s[q])] == kSuffixH) {
    *number = signed_value(hex);
    if (hex_fits) {
      q++;
      *done = 1;
    }
  } else if (q > p && (cap(s[q - 1]) == 'B' || cap(s[q - 1]) == 'C')) {
    uint32_t oct = 0;
    bool oct_fits = true, octal_only = true;
    for (uint32_t i = p; i < q - 1; i++) {
      d = kDigit[uint8_t(s[i])];
      if (d >= 8) {
        octal_only = false;
        break;
      }
      if (oct_fits) {
        oct_fits = oct < 0x20000000u;
        if (oct_fits) oct = oct * 8 + d;
      }
    }
    *number = signed_value(oct);
    if (oct_fits && octal_only) *done = 1;
    else q--;
  } else {
    dec = 0;
    dec_fits = true;
    for (uint32_t i = p; i < q && (d = kDigit[uint8_t(s[i])]) <= 9 && dec_fits; i++) {
      if (dec < 214748364u || (dec == 214748364u && d <= 8)) dec = dec * 10 + d;
      else dec_fits = false;
    }
    *number = signed_value(dec);
    if (dec_fits && top <= 9) *done = 1;
  }
  *position = q;
}

}  // extern "C"
