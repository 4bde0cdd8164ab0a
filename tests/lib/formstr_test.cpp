// FormStr: the output procedures over FormOut (truncation, positions, the
// directives FormOut understands against the C library's formatting), and
// FormStr_iscan on every listed example and on random sources against the
// model of models.h, which works out each base's value from the digit run.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "lib_test.h"
#include "models.h"

namespace {

class FormStr : public testing::Test {
 protected:
  static void SetUpTestSuite() { FormStr_BEGIN(); }
};

void print(char *dest, uint32_t n, const char *format, const void *args = nullptr, uint32_t size = 0) {
  FormStr_print(dest, n, format, uint32_t(strlen(format)) + 1, args, size);
}

TEST_F(FormStr, Truncation) {
  char a[8];
  memset(a, 'x', sizeof a);
  print(a, 4, "abcdef");
  EXPECT_EQ(std::string(a, 5), std::string("abc\0x", 5));
  print(a, 1, "abcdef");
  EXPECT_EQ(a[0], '\0');
  EXPECT_EQ(a[1], 'b');
  print(a, 0, "abcdef");  // no room even for the NUL: untouched
  EXPECT_EQ(a[0], '\0');
  EXPECT_EQ(a[1], 'b');
}

TEST_F(FormStr, AppendAndImage) {
  char a[8] = "abc";
  FormStr_append(a, 8, "de", 3, nullptr, 0);
  EXPECT_STREQ(a, "abcde");
  FormStr_append(a, 8, "fghij", 6, nullptr, 0);
  EXPECT_STREQ(a, "abcdefg");
  char full[4] = {'w', 'x', 'y', 'z'};
  FormStr_append(full, 4, "q", 2, nullptr, 0);
  EXPECT_EQ(std::string(full, 4), "wxyz");

  char b[10] = "012345678";
  uint32_t pos = 2;
  FormStr_image(b, 10, &pos, "AB", 3, nullptr, 0);
  EXPECT_EQ(pos, 4u);
  EXPECT_EQ(std::string(b, 10), std::string("01AB\0" "5678\0", 10));
  pos = 7;
  FormStr_image(b, 10, &pos, "XYZW", 5, nullptr, 0);
  EXPECT_EQ(pos, 9u);  // never above the highest index
  EXPECT_EQ(std::string(b, 10), std::string("01AB\0" "56XY\0", 10));
  pos = 12;
  FormStr_image(b, 10, &pos, "Q", 2, nullptr, 0);
  EXPECT_EQ(pos, 12u);
  EXPECT_EQ(std::string(b, 10), std::string("01AB\0" "56XY\0", 10));
}

// A packed argument list as FormOut reads it.
struct ArgList {
  std::vector<uint8_t> bytes;
  template <class T>
  ArgList &operator<<(T v) {
    const uint8_t *p = reinterpret_cast<const uint8_t *>(&v);
    bytes.insert(bytes.end(), p, p + sizeof v);
    return *this;
  }
};

TEST_F(FormStr, Directives) {
  struct Case {
    const char *format;
    int32_t i;
    double r;
  } cases[] = {
      {"%d|%5d|%-5d|%05d|%+d|% d", -42, 0},  {"%i %u %x %X %o %#x %#o", 255, 0},
      {"%8.3d %.0d|", 7, 0},                 {"%f %.2f %10.4f %-10.1f|", 0, 3.14159265},
      {"%e %.3E %g %G %+.5g", 0, -12345.678}, {"%f %e %g", 0, 1e300},
      {"%08.2f %#g %g", 0, 0.0001},          {"%5%|%%|%c%c", 'A', 0},
  };
  for (const Case &c : cases) {
    char want[512], got[512];
    ArgList args;
    // The C call takes the same arguments in the same order.
    std::string f = c.format;
    uint32_t count = 0;
    for (size_t k = 0; k < f.size(); k++)
      if (f[k] == '%' && f[k + 1] != '%') count++;
      else if (f[k] == '%') k++;
    const bool real = f.find_first_of("feEgG") != std::string::npos;
    for (uint32_t k = 0; k < count; k++) {
      if (real) args << c.r;
      else args << c.i;
    }
    if (real) snprintf(want, sizeof want, c.format, c.r, c.r, c.r, c.r, c.r);
    else snprintf(want, sizeof want, c.format, c.i, c.i, c.i, c.i, c.i, c.i, c.i);
    if (f == "%5%|%%|%c%c") strcpy(want, "%|%|AA");
    print(got, sizeof got, c.format, args.bytes.data(), uint32_t(args.bytes.size()));
    EXPECT_STREQ(got, want) << c.format;
  }
  // Texts by address, width and precision; missing arguments read as zero.
  const char *word = "word";
  ArgList args;
  args << word << word << word;
  char got[64];
  print(got, sizeof got, "[%s][%6s][%-6.2s][%d][%s]", args.bytes.data(), uint32_t(args.bytes.size()));
  EXPECT_STREQ(got, "[word][  word][wo    ][0][]");
  // Cut-off and unknown directives are written as they stand.
  print(got, sizeof got, "a%q b%5");
  EXPECT_STREQ(got, "a%q b%5");
  // The width is capped, so the text stays bounded.
  int32_t v = 1;
  char wide[1024];
  print(wide, sizeof wide, "%999999999d", &v, 4);
  EXPECT_EQ(strlen(wide), 256u);
}

struct Scan {
  int32_t number;
  uint32_t position;
  bool done;
};

Scan scan(const std::string &s, uint32_t position = 0, int32_t number = 12345) {
  Scan r{number, position, false};
  KRT_BOOLEAN done = 7;
  FormStr_iscan(&r.number, s.data(), uint32_t(s.size()), &r.position, &done);
  r.done = done;
  return r;
}

TEST_F(FormStr, ScanExamples) {
  struct Case {
    const char *source;
    int32_t number;
    uint32_t position;
    bool done;
  } cases[] = {
      {"  123 ", 123, 5, true},
      {"-17", -17, 3, true},
      {"+17", 17, 3, true},
      {"-0FFH", -255, 5, true},
      {"ffh", 255, 3, true},
      {"17B", 15, 3, true},
      {"17C", 15, 3, true},
      {"17B1", 17, 4, false},
      {"19B", 1, 2, false},
      {"2147483647", 2147483647, 10, true},
      {"2147483648", INT32_MIN, 10, true},
      {"-2147483648", INT32_MIN, 11, true},
      {"2147483649", 214748364, 10, false},
      {"21474836480", INT32_MIN, 11, false},
      {"FFFFFFFFH", -1, 9, true},
      {"100000000H", 0x10000000, 9, false},
      {"37777777777B", -1, 12, true},
      {"40000000000B", 0x20000000, 11, false},
      {"12AB", 10, 3, false},
      {"H1", 0, 1, true},
      {"AH", 10, 2, true},
      {"A ", 12345, 0, false},
      {"   ", 12345, 3, false},
      {"-", 12345, 1, false},
  };
  for (const Case &c : cases) {
    Scan r = scan(c.source);
    EXPECT_EQ(r.number, c.number) << c.source;
    EXPECT_EQ(r.position, c.position) << c.source;
    EXPECT_EQ(r.done, c.done) << c.source;
  }
  Scan r = scan("12", 5);
  EXPECT_EQ(r.position, 5u);
  EXPECT_FALSE(r.done);
  // A source array whose text ends in NUL before the digits.
  r = scan(std::string(" \0" "12", 4));
  EXPECT_EQ(r.position, 1u);
  EXPECT_EQ(r.number, 12345);
}

TEST_F(FormStr, ScanAgreesWithModel) {
  std::mt19937 rng(20261217);
  const char alphabet[] = " +-0123456789abcdefABCDEFHhBbCcxZ7\0";
  for (int k = 0; k < 40000; k++) {
    std::string s;
    const size_t length = rng() % 16;
    for (size_t i = 0; i < length; i++) s += alphabet[rng() % (sizeof alphabet - 1)];
    if (rng() % 4 == 0) {  // long runs of digits, for the limits
      std::string run = std::string(rng() % 8, '0');
      for (int i = rng() % 14; i > 0; i--) run += "0123456789ABCDEF"[rng() % (rng() % 2 ? 8 : 16)];
      run += "HBC "[rng() % 4];
      s.insert(rng() % (s.size() + 1), run);
    }
    const uint32_t position = uint32_t(rng() % (s.size() + 2));
    const Scan got = scan(s, position);
    const models::Scan want = models::scan(s, position, 12345);
    ASSERT_EQ(got.number, want.number) << '"' << s << "\" from " << position;
    ASSERT_EQ(got.position, want.position) << '"' << s << "\" from " << position;
    ASSERT_EQ(got.done, want.done) << '"' << s << "\" from " << position;
  }
}

// Every source of up to four characters over the characters that decide a
// base (digits on both sides of 7 and 9, the letters that are digits and
// suffixes, both cases), a sign, a blank and an end.
TEST_F(FormStr, ScanAgreesWithModelOnEveryShortSource) {
  const char alphabet[] = " -0789ABCFHbch\0";
  const size_t n = sizeof alphabet - 1;
  for (size_t length = 0; length <= 4; length++) {
    size_t count = 1;
    for (size_t i = 0; i < length; i++) count *= n;
    for (size_t code = 0; code < count; code++) {
      std::string s;
      for (size_t c = code, i = 0; i < length; i++, c /= n) s += alphabet[c % n];
      const Scan got = scan(s);
      const models::Scan want = models::scan(s, 0, 12345);
      ASSERT_EQ(got.number, want.number) << '"' << s << '"';
      ASSERT_EQ(got.position, want.position) << '"' << s << '"';
      ASSERT_EQ(got.done, want.done) << '"' << s << '"';
    }
  }
}

}  // namespace
