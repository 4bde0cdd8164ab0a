// An independent model of Printf_sprintf over std::string, shared by its
// tests and its fuzzer. The model finds the directives itself and has the
// C library's snprintf format each one, after capping the width at 256 and
// the precision at 100 and settling what C leaves open the way Printf.cpp
// documents it (a NIL text is empty, %s and %c pad with blanks, %c ignores
// the precision, %% ignores flags and width, a cut-off or unknown directive
// stands as it is).
#ifndef SUPPORT_PRINTF_MODEL_H
#define SUPPORT_PRINTF_MODEL_H

#include <ctype.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>

namespace printf_model {

// The argument word at index k of the record, or 0 when the record does not
// hold all four of its bytes.
inline uint32_t word(const std::string &record, size_t k) {
  uint32_t v = 0;
  if (record.size() >= 4 * k + 4) memcpy(&v, record.data() + 4 * k, 4);
  return v;
}

template <class T>
std::string c_format(const std::string &c_directive, T value) {
  const int n = snprintf(nullptr, 0, c_directive.c_str(), value);
  if (n <= 0) return "";
  std::string out(size_t(n) + 1, '\0');
  snprintf(out.data(), out.size(), c_directive.c_str(), value);
  out.resize(size_t(n));
  return out;
}

// The whole text that the format (the first `length` characters of the
// array, up to a NUL) makes of the argument record, before it is cut to the
// destination. When kinds is given, it receives the conversion letter of
// every argument word the format takes, in order.
inline std::string text(const std::string &array, size_t length, const std::string &record,
                        std::string *kinds = nullptr) {
  std::string f = array.substr(0, std::min(length, array.size()));
  f = f.substr(0, f.find('\0'));
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < f.size(); i++) {
    if (f[i] == '\\' && i + 1 < f.size() && f[i + 1] == 'n') {
      out += '\n';
      i++;
      continue;
    }
    if (f[i] != '%') {
      out += f[i];
      continue;
    }
    size_t j = i + 1;
    bool left = false, zeros = false;
    for (; j < f.size() && (f[j] == '-' || f[j] == '0'); j++) (f[j] == '-' ? left : zeros) = true;
    uint64_t width = 0, precision = 0;
    bool has_precision = false;
    for (; j < f.size() && isdigit(uint8_t(f[j])); j++) width = std::min<uint64_t>(width * 10 + (f[j] - '0'), 1u << 20);
    if (j < f.size() && f[j] == '.') {
      has_precision = true;
      for (j++; j < f.size() && isdigit(uint8_t(f[j])); j++)
        precision = std::min<uint64_t>(precision * 10 + (f[j] - '0'), 1u << 20);
    }
    if (j == f.size()) {  // cut off by the end of the format
      out += f.substr(i);
      break;
    }
    width = std::min<uint64_t>(width, 256);
    precision = std::min<uint64_t>(precision, 100);
    const char conversion = f[j];
    std::string c = "%";
    if (left) c += '-';
    const std::string w = std::to_string(width), p = has_precision ? "." + std::to_string(precision) : "";
    switch (conversion) {
      case '%':
        out += '%';
        break;
      case 'd':
      case 'u':
      case 'x':
      case 'X': {
        if (kinds) *kinds += conversion;
        const uint32_t v = word(record, next++);
        c += (zeros ? "0" : "") + w + p + conversion;
        out += conversion == 'd' ? c_format(c, int32_t(v)) : c_format(c, v);
        break;
      }
      case 's': {
        if (kinds) *kinds += conversion;
        const char *s = reinterpret_cast<const char *>(uintptr_t(word(record, next++)));
        out += c_format(c + w + p + "s", s == nullptr ? "" : s);
        break;
      }
      case 'c':
        if (kinds) *kinds += conversion;
        out += c_format(c + w + "c", int(uint8_t(word(record, next++))));
        break;
      default:
        out += f.substr(i, j + 1 - i);
        break;
    }
    i = j;
  }
  return out;
}

// What the destination array of the given capacity holds afterwards, given
// what it held before.
inline std::string destination(const std::string &before, const std::string &text) {
  std::string after = before;
  if (after.empty()) return after;
  const size_t kept = std::min(text.size(), after.size() - 1);
  after.replace(0, kept, text, 0, kept);
  after[kept] = '\0';
  return after;
}

}  // namespace printf_model

#endif
