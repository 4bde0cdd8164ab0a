// Console output: exact bytes written to standard output, including the
// blank padding, and the conversions into caller buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "capture.h"
#include "krt_rts.h"

namespace {

// Runs `what` with standard output captured and returns what it wrote.
std::string captured(const std::function<void()> &what) {
  // The capture is set up before `what` runs and finished after it, so only the bytes written by
  // that one call are returned.
  StdoutCapture out;
  what();
  return out.finish();
}

std::string blanks(size_t n) { return std::string(n, ' '); }

// One table row: a label shown on failure, the call to run, and the exact bytes it must write.
struct OutCase {
  const char *what;
  std::function<void()> call;
  std::string expected;
};

}  // namespace

// Each row is checked in its own capture. S pads after the text, for example "abc" in 20 gives
// "abc" and 17 blanks, and reads only up to a NUL, so "ab\0cd" in 4 gives "ab" and two blanks. D
// puts its blanks before the digits, for example 42 in 20 gives 18 blanks then "42", and a width
// under the digit count adds nothing. D reads its value as unsigned, so uint32_t(-1) prints
// 4294967295. H always writes eight upper-case digits, and only the width beyond eight adds
// leading blanks.
TEST(Console, WritesExactBytes) {
  const std::string text1024(1024, 'x');
  const OutCase cases[] = {
      {"StdOut whole length", [] { KRT_StdOut("hello", 5); }, "hello"},
      {"StdOut prefix", [] { KRT_StdOut("hello", 3); }, "hel"},
      {"StdOut past a NUL", [] { KRT_StdOut("a\0b", 3); }, std::string("a\0b", 3)},
      {"StdOut nothing", [] { KRT_StdOut("abc", 0); }, ""},
      {"StdOut long", [&] { KRT_StdOut(text1024.data(), 1024); }, text1024},
      {"StdOutFlush", [] { KRT_StdOutFlush(); }, ""},
      {"StdOutN", [] { KRT_StdOutN(); }, "\n"},

      {"S empty, width 0", [] { KRT_StdOutS("", 0); }, ""},
      {"S empty, width 3", [] { KRT_StdOutS("", 3); }, blanks(3)},
      {"S empty, width 8", [] { KRT_StdOutS("", 8); }, blanks(8)},
      {"S empty, width 9", [] { KRT_StdOutS("", 9); }, blanks(9)},
      {"S empty, width 17", [] { KRT_StdOutS("", 17); }, blanks(17)},
      {"S shorter text", [] { KRT_StdOutS("abc", 20); }, "abc" + blanks(17)},
      {"S text of the width", [] { KRT_StdOutS("abc", 3); }, "abc"},
      {"S longer text", [] { KRT_StdOutS("abcdef", 2); }, "abcdef"},
      {"S ends at NUL", [] { KRT_StdOutS("ab\0cd", 4); }, "ab  "},
      {"S text, width 16", [] { KRT_StdOutS("12345678", 16); }, "12345678" + blanks(8)},

      {"D 0", [] { KRT_StdOutD(0, 0); }, "0"},
      {"D 9", [] { KRT_StdOutD(9, 0); }, "9"},
      {"D 10", [] { KRT_StdOutD(10, 0); }, "10"},
      {"D 999999999", [] { KRT_StdOutD(999999999, 0); }, "999999999"},
      {"D 1000000000", [] { KRT_StdOutD(1000000000, 0); }, "1000000000"},
      {"D -1", [] { KRT_StdOutD(uint32_t(-1), 0); }, "4294967295"},
      {"D 42 in 20", [] { KRT_StdOutD(42, 20); }, blanks(18) + "42"},
      {"D 12345 in 3", [] { KRT_StdOutD(12345, 3); }, "12345"},
      {"D 7 in 1", [] { KRT_StdOutD(7, 1); }, "7"},
      {"D 0 in 9", [] { KRT_StdOutD(0, 9); }, blanks(8) + "0"},
      {"D 0 in 10", [] { KRT_StdOutD(0, 10); }, blanks(9) + "0"},
      {"D 12 in 10", [] { KRT_StdOutD(12, 10); }, blanks(8) + "12"},
      {"D max in 11", [] { KRT_StdOutD(4294967295u, 11); }, " 4294967295"},

      {"H 255", [] { KRT_StdOutH(255, 0); }, "000000FF"},
      {"H 255 in 5", [] { KRT_StdOutH(255, 5); }, "000000FF"},
      {"H 255 in 8", [] { KRT_StdOutH(255, 8); }, "000000FF"},
      {"H 255 in 10", [] { KRT_StdOutH(255, 10); }, "  000000FF"},
      {"H upper case", [] { KRT_StdOutH(0xDEADBEEF, 0); }, "DEADBEEF"},
      {"H 0 in 9", [] { KRT_StdOutH(0, 9); }, " 00000000"},
      {"H 0 in 16", [] { KRT_StdOutH(0, 16); }, blanks(8) + "00000000"},
      {"H 0 in 17", [] { KRT_StdOutH(0, 17); }, blanks(9) + "00000000"},
      {"H in 25", [] { KRT_StdOutH(0x12345678, 25); }, blanks(17) + "12345678"},
      {"H -1", [] { KRT_StdOutH(0xFFFFFFFF, 0); }, "FFFFFFFF"},
  };
  // Runs every row in turn and adds the row's label to any failure message.
  for (const OutCase &c : cases) {
    EXPECT_EQ(captured(c.call), c.expected) << c.what;
  }
}

// All console output shares the standard output stream with the program's
// own formatted output, so it appears in call order.
TEST(Console, KeepsOrderWithFormattedOutput) {
  // The expected "abcd 5e 00000001\nf" comes from these calls: "d" in width 2 gives "d ", 5 in
  // width 0 gives "5", and H of 1 in width 9 gives one blank and "00000001".
  const std::string out = captured([] {
    printf("a");
    KRT_StdOut("b", 1);
    printf("c");
    KRT_StdOutS("d", 2);
    KRT_StdOutD(5, 0);
    putchar('e');
    KRT_StdOutH(1, 9);
    KRT_StdOutN();
    printf("f");
  });
  EXPECT_EQ(out, "abcd 5e 00000001\nf");
}

TEST(Console, ConvertsIntoBuffer) {
  struct DecCase {
    uint32_t value;
    const char *digits;
  };
  // Values sit on both sides of each change in digit count, up to the largest uint32_t.
  const DecCase decs[] = {{0, "0"},          {9, "9"},
                          {10, "10"},        {99, "99"},
                          {100, "100"},      {999999999, "999999999"},
                          {1000000000, "1000000000"}, {4294967295u, "4294967295"},
                          {2147483648u, "2147483648"}};
  for (const DecCase &d : decs) {
    char buf[20];
    // Filling with '#' shows any byte written outside the digits. A terminator after the digits
    // would also show up here.
    std::memset(buf, '#', sizeof buf);
    uint32_t pos = 3;
    // The digits start at `pos`, which starts at 3, and `pos` is moved past them.
    KRT_DecToStr(buf, &pos, d.value);
    const size_t n = std::strlen(d.digits);
    EXPECT_EQ(pos, 3 + n) << d.digits;
    // The buffer has 20 bytes and 3 sit before the digits, so 17 - n bytes after the digits must
    // still be '#'.
    EXPECT_EQ(std::string(buf, sizeof buf), "###" + std::string(d.digits) + std::string(17 - n, '#'))
        << d.digits;
  }

  char buf[16];
  uint32_t pos = 0;
  // Calls made one after another append at `pos`: 12 and then 345 give "12345" with pos 5.
  KRT_DecToStr(buf, &pos, 12);
  KRT_DecToStr(buf, &pos, 345);
  EXPECT_EQ(pos, 5u);
  EXPECT_EQ(std::string(buf, pos), "12345");

  struct HexCase {
    uint32_t value;
    const char *digits;
  };
  const HexCase hexes[] = {{0, "00000000"},           {255, "000000FF"},
                           {0xDEADBEEF, "DEADBEEF"},  {0x12345678, "12345678"},
                           {0xA0B0C0D, "0A0B0C0D"},   {0xFFFFFFFF, "FFFFFFFF"}};
  for (const HexCase &h : hexes) {
    char hb[16];
    std::memset(hb, '#', sizeof hb);
    // Eight hex digits always follow position 4, so `hpos` ends at 12 and the last four bytes stay
    // '#'.
    uint32_t hpos = 4;
    KRT_HexToStr(hb, &hpos, h.value);
    EXPECT_EQ(hpos, 12u) << h.digits;
    EXPECT_EQ(std::string(hb, sizeof hb), "####" + std::string(h.digits) + "####") << h.digits;
  }
}
