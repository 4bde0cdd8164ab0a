// Independent models of the scanner, the Oberon-2 string operations and the
// file-name parser, over std::string, shared by the tests and the fuzzers.
#ifndef LIB_MODELS_H
#define LIB_MODELS_H

#include <stdint.h>

#include <algorithm>
#include <string>

#include "krt_lib.h"

namespace models {

// ---- FormStr_iscan ----------------------------------------------------------
// The token is found first; then each base's value is the longest prefix of
// its digits whose value fits, and done asks whether the whole run fits.

struct Scan {
  int32_t number;
  uint32_t position;
  bool done;
};

inline char upper(char ch) { return ch >= 'a' && ch <= 'z' ? char(ch - 32) : ch; }

inline bool number_char(char ch) {
  const char u = upper(ch);
  return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || u == 'H';
}

// The value of the longest prefix of digits (in base) that is at most
// limit; fits tells whether that prefix is all of them.
inline uint32_t prefix_value(const std::string &digits, uint32_t base, uint64_t limit, bool &fits) {
  uint64_t v = 0;
  fits = true;
  for (char ch : digits) {
    const uint32_t d = ch <= '9' ? uint32_t(ch - '0') : uint32_t(ch - 'A' + 10);
    if (v * base + d > limit) {
      fits = false;
      break;
    }
    v = v * base + d;
  }
  return uint32_t(v);
}

// s is the whole source array.
inline Scan scan(const std::string &s, uint32_t position, int32_t number) {
  Scan r{number, position, false};
  size_t p = position;
  const size_t n = s.size();
  if (p >= n) return r;
  while (s[p] == ' ') {
    r.position = uint32_t(++p);
    if (p >= n) return r;
  }
  if (s[p] == '\0') return r;
  const bool negative = s[p] == '-';
  if (s[p] == '+' || s[p] == '-') r.position = uint32_t(++p);
  auto at = [&](size_t i) { return i < n && number_char(s[i]); };
  if (!at(p)) return r;
  if (!(s[p] >= '0' && s[p] <= '9') && !at(p + 1)) return r;
  std::string digits;
  size_t e = p;
  char end = 0;  // 'B' octal suffix, 'H', or 0 for the decimal end
  for (;; e++) {
    const char ch = e < n ? upper(s[e]) : 0;
    if ((ch == 'B' || ch == 'C') && !at(e + 1)) end = 'B';
    else if (ch == 'H') end = 'H';
    else if ((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F')) {
      digits += ch;
      continue;
    }
    break;
  }
  auto sign = [&](uint32_t v) { return int32_t(negative && v != 0x80000000u ? 0u - v : v); };
  const size_t octal_run = digits.find_first_not_of("01234567");
  const size_t decimal_run = digits.find_first_not_of("0123456789");
  bool fits;
  r.position = uint32_t(e);
  if (end == 'H') {
    r.number = sign(prefix_value(digits, 16, 0xFFFFFFFFu, fits));
    if (fits) r.position = uint32_t(e + 1), r.done = true;
  } else if (end == 'B') {
    r.number = sign(prefix_value(digits.substr(0, octal_run), 8, 0xFFFFFFFFu, fits));
    if (fits && octal_run == std::string::npos) r.position = uint32_t(e + 1), r.done = true;
  } else {
    r.number = sign(prefix_value(digits.substr(0, decimal_run), 10, 0x80000000u, fits));
    r.done = fits && decimal_run == std::string::npos;
  }
  return r;
}

// ---- O2Strings ------------------------------------------------------------------
// Arrays are whole std::strings (their capacity is the size). Each operation
// gives the text the destination must hold; the array is that text, then
// NUL when it is shorter than the array, then what was there.

enum Op { kInsert, kAppend, kDelete, kReplace, kExtract, kPos, kCap, kOps };

inline std::string str(const std::string &whole) { return whole.substr(0, whole.find('\0')); }

inline std::string with_text(std::string whole, const std::string &text) {
  whole.replace(0, text.size(), text);
  if (text.size() < whole.size()) whole[text.size()] = '\0';
  return whole;
}

// The destination array d after op with source array s; pos and n are
// INTEGERs already.
inline std::string o2(Op op, const std::string &d, const std::string &s, int32_t pos, int32_t n) {
  const std::string dt = str(d), st = str(s);
  const int32_t L = int32_t(dt.size()), cap = int32_t(d.size());
  switch (op) {
    case kInsert:
      if (!st.empty() && pos >= 0 && pos <= L && pos < cap - 1)
        return with_text(d, (dt.substr(0, pos) + st + dt.substr(pos)).substr(0, cap - 1));
      return d;
    case kAppend:
      return L < cap ? with_text(d, (dt + st).substr(0, cap - 1)) : d;
    case kDelete:
      if (n > 0 && pos >= 0 && pos < L) return with_text(d, dt.substr(0, pos) + (pos + n < L ? dt.substr(pos + n) : ""));
      return d;
    case kReplace: {
      std::string r = d;
      if (pos >= 0 && pos < L) r.replace(pos, std::min<size_t>(st.size(), L - pos), st.substr(0, L - pos));
      return r;
    }
    case kExtract: {
      // Extract reads the array from pos on, not the text: what follows an
      // earlier NUL counts.
      const bool some = n > 0 && pos >= 0 && pos < int32_t(s.size()) && s[pos] != '\0';
      return with_text(d, some ? str(s.substr(pos)).substr(0, n).substr(0, cap - 1) : "");
    }
    case kCap: {
      std::string r = d;
      for (int32_t i = 0; i < L; i++) r[i] = upper(r[i]);
      return r;
    }
    default:
      return d;
  }
}

// Pos of pattern array p in array s from pos.
inline int32_t o2_pos(const std::string &p, const std::string &s, int32_t pos) {
  const std::string pt = str(p), st = str(s);
  const size_t at = pt.empty() || pos < 0 ? std::string::npos : st.find(pt, pos);
  return at == std::string::npos ? -1 : int32_t(at);
}

// ---- xrFName ------------------------------------------------------------------------

struct Platform {
  char path_end, ext_sep, drv_sep;
  bool msdos, vms, amiga;
};

// Sets the platform variables that xrFName reads.
inline void use(const Platform &p) {
  pathEnd = p.path_end;
  extSep = p.ext_sep;
  drvSep = p.drv_sep;
  pl_msdos = p.msdos;
  pl_vms = p.vms;
  pl_amiga = p.amiga;
}

struct Split {
  bool ok;
  std::string dir, base, ext;
};

inline Split fname(const std::string &text, const Platform &p) {
  const bool prefix = p.msdos || p.vms || p.amiga;
  std::string stops(1, p.path_end);
  if (prefix) stops += p.drv_sep;
  Split r{false, "", "", ""};
  std::string stem = text;
  const size_t dot = text.find_last_of(stops + p.ext_sep);
  if (dot != std::string::npos && text[dot] == p.ext_sep) {
    r.ext = text.substr(dot + 1);
    stem = text.substr(0, dot);
  }
  const size_t cut = stem.find_last_of(stops);
  if (cut == std::string::npos) {
    r.base = stem;
  } else if (stem[cut] == p.path_end) {
    r.base = stem.substr(cut + 1);
    size_t dir = cut;
    if (cut == 0) dir = 1;
    else if (p.vms) dir = cut + 1;
    else if (p.msdos && cut == 2 && text[1] == p.drv_sep) dir = 3;
    r.dir = text.substr(0, dir);
  } else {
    if (p.msdos && cut != 1) return {false, "", "", ""};
    r.dir = text.substr(0, cut + 1);
    r.base = stem.substr(cut + 1);
  }
  r.ok = !r.base.empty() || !r.ext.empty();
  if (!r.ok) r = {false, "", "", ""};
  return r;
}

}  // namespace models

#endif
