// O2Strings: every listed example, the insertion that has no room left, the
// same array as source and destination, and random operations against the model
// of models.h. Every array is checked whole, so a write past the
// string's end (or a change after its NUL that the operation must not make)
// is caught; the arrays sit in guard bytes that must stay untouched.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "lib_test.h"
#include "models.h"

namespace {

class O2Strings : public testing::Test {
 protected:
  // O2Strings_BEGIN runs once, before the suite's first test, so every test calls the module's
  // procedures only after the module is initialised.
  static void SetUpTestSuite() { O2Strings_BEGIN(); }
};

// An array of a given capacity holding a text, inside guard bytes.
struct Array {
  // Sixteen '#' bytes sit on each side of the array, and guards_intact checks both runs after a
  // call, so a write of up to 16 bytes past either end fails the test.
  static constexpr uint32_t kGuard = 16;
  std::vector<char> bytes;
  uint32_t capacity;
  // The array is filled with '~', then the text and its NUL are copied, cut to cap: with cap 6,
  // "abc" gives "abc\0~~", and with cap 4, "abcde" gives "abcd" with no NUL.
  Array(uint32_t cap, const std::string &text) : bytes(cap + 2 * kGuard, '#'), capacity(cap) {
    memset(data(), '~', cap);
    memcpy(data(), text.data(), std::min<size_t>(text.size() + 1, cap));
  }
  char *data() { return bytes.data() + kGuard; }
  std::string text() { return text_of(data(), capacity); }
  // All capacity bytes, including those after the NUL, which the model comparisons need because an
  // operation must leave them as they were.
  std::string whole() { return std::string(data(), capacity); }
  bool guards_intact() {
    for (uint32_t k = 0; k < kGuard; k++)
      if (bytes[k] != '#' || bytes[kGuard + capacity + k] != '#') return false;
    return true;
  }
};

// The source's length is passed as its size plus one, so the procedure sees the source's NUL.
std::string insert(const std::string &src, int32_t pos, const std::string &dest, uint32_t cap) {
  Array d(cap, dest);
  O2Strings_Insert(src.c_str(), uint32_t(src.size() + 1), pos, d.data(), cap);
  EXPECT_TRUE(d.guards_intact());
  return d.text();
}

TEST_F(O2Strings, Registration) {
  EXPECT_TRUE(registered(&O2Strings_desc));
  EXPECT_STREQ(O2Strings_desc.name, "O2Strings");
  EXPECT_EQ(O2Strings_desc.offs[0], 1u);
}

TEST_F(O2Strings, Examples) {
  // With cap 6 only 5 characters fit, so "abXYcd" is cut to "abXYc". Position 4 equals the length
  // and appends. Position 5, position -1 and an empty source leave the text unchanged.
  EXPECT_EQ(insert("XY", 2, "abcd", 10), "abXYcd");
  EXPECT_EQ(insert("XY", 2, "abcd", 6), "abXYc");
  EXPECT_EQ(insert("XY", 2, "abcd", 5), "abXY");
  EXPECT_EQ(insert("XYZ", 2, "ab", 4), "abX");
  EXPECT_EQ(insert("XY", 4, "abcd", 10), "abcdXY");
  EXPECT_EQ(insert("XY", 5, "abcd", 10), "abcd");
  EXPECT_EQ(insert("XY", -1, "abcd", 10), "abcd");
  EXPECT_EQ(insert("", 1, "abcd", 10), "abcd");

  Array a(6, "abc");
  // Capacity 6 holds five characters, so only "de" of "defg" follows "abc".
  O2Strings_Append("defg", 5, a.data(), 6);
  EXPECT_EQ(a.text(), "abcde");

  auto del = [](const char *s, int32_t pos, int32_t n) {
    Array a(10, s);
    O2Strings_Delete(a.data(), 10, pos, n);
    return a.text();
  };
  // A count that runs past the end deletes to the end. A position at the length, or a count of
  // zero or less, deletes nothing.
  EXPECT_EQ(del("abcdef", 1, 2), "adef");
  EXPECT_EQ(del("abcdef", 3, 10), "abc");
  EXPECT_EQ(del("abcdef", 6, 1), "abcdef");
  EXPECT_EQ(del("abcdef", 2, 0), "abcdef");
  EXPECT_EQ(del("abcdef", 2, -3), "abcdef");

  auto rep = [](const char *src, int32_t pos, const char *s) {
    Array a(10, s);
    O2Strings_Replace(src, uint32_t(strlen(src) + 1), pos, a.data(), 10);
    return a.text();
  };
  // The source overwrites only within the current text: "abcdef" at position 4 has room for two
  // characters, giving "abcdXY". Position 6 equals the length and changes nothing.
  EXPECT_EQ(rep("XYZ", 4, "abcdef"), "abcdXY");
  EXPECT_EQ(rep("XYZ", 6, "abcdef"), "abcdef");
  EXPECT_EQ(rep("XYZ", -1, "abcdef"), "abcdef");

  auto ext = [](const char *src, int32_t pos, int32_t n, uint32_t cap) {
    Array a(cap, "old");
    O2Strings_Extract(src, uint32_t(strlen(src) + 1), pos, n, a.data(), cap);
    return a.text();
  };
  // The result is cut to cap minus one: cap 3 keeps "ab". Position 6 is the source's NUL, and n 0
  // asks for nothing; both replace "old" with an empty text.
  EXPECT_EQ(ext("abcdef", 1, 3, 10), "bcd");
  EXPECT_EQ(ext("abcdef", 4, 10, 10), "ef");
  EXPECT_EQ(ext("abcdef", 0, 10, 3), "ab");
  EXPECT_EQ(ext("abcdef", 6, 3, 10), "");
  EXPECT_EQ(ext("abcdef", 1, 0, 10), "");

  auto pos = [](const char *p, const char *s, int32_t from) {
    return O2Strings_Pos(p, uint32_t(strlen(p) + 1), s, uint32_t(strlen(s) + 1), from);
  };
  // The search starts at from. An empty pattern, a pattern longer than the text and a negative
  // start all give -1.
  EXPECT_EQ(pos("cd", "abcdcd", 0), 2);
  EXPECT_EQ(pos("cd", "abcdcd", 3), 4);
  EXPECT_EQ(pos("cd", "abcdcd", 5), -1);
  EXPECT_EQ(pos("", "abcdcd", 0), -1);
  EXPECT_EQ(pos("abcdcdx", "abcdcd", 0), -1);
  EXPECT_EQ(pos("ab", "abcdcd", -2), -1);

  Array c(10, "abc-xyz\xe4");
  O2Strings_Cap(c.data(), 10);
  // The test expects only a to z to change; byte 0xE4 stays as it is.
  EXPECT_EQ(c.text(), "ABC-XYZ\xe4");
  // Length counts up to the first NUL, or the whole array when there is none.
  EXPECT_EQ(O2Strings_Length("abc\0def", 8), 3);
  EXPECT_EQ(O2Strings_Length("abcd", 4), 4);
}

// Insertion at the capacity of an array that holds no NUL: nothing fits,
// nothing changes, and nothing is written outside.
TEST_F(O2Strings, InsertIntoFullArray) {
  Array a(4, "");
  memcpy(a.data(), "wxyz", 4);
  // Array size 4 holding "wxyz" has length 4. An insertion at 4 or 3 is refused because the
  // position is not below cap minus one. At 1, "w"+"ab"+"xyz" is cut to 3 characters, "wab", and
  // the last byte becomes NUL.
  O2Strings_Insert("ab", 3, 4, a.data(), 4);
  EXPECT_EQ(a.whole(), "wxyz");
  EXPECT_TRUE(a.guards_intact());
  O2Strings_Insert("ab", 3, 3, a.data(), 4);
  EXPECT_EQ(a.whole(), "wxyz");
  O2Strings_Insert("ab", 3, 1, a.data(), 4);
  EXPECT_EQ(a.whole(), std::string("wab\0", 4));
  EXPECT_TRUE(a.guards_intact());
}

TEST_F(O2Strings, SameArray) {
  Array a(12, "abc");
  // Source and destination are one array, and the results match the model, which reads the source
  // whole before writing: "a"+"abc"+"bc" is "aabcbc", and appending it to itself is cut to 11
  // characters.
  O2Strings_Insert(a.data(), 12, 1, a.data(), 12);
  EXPECT_EQ(a.text(), "aabcbc");
  O2Strings_Append(a.data(), 12, a.data(), 12);
  EXPECT_EQ(a.text(), "aabcbcaabcb");
  O2Strings_Extract(a.data(), 12, 2, 4, a.data(), 12);
  EXPECT_EQ(a.text(), "bcbc");
  O2Strings_Replace(a.data(), 12, 1, a.data(), 12);
  EXPECT_EQ(a.text(), "bbcb");
}

TEST_F(O2Strings, AgreeWithModel) {
  // A fixed seed, so a failing case reproduces.
  std::mt19937 rng(20261217);
  auto random_array = [&](uint32_t cap) {
    std::string s(cap, '\0');
    const uint32_t len = rng() % (cap + 1);
    // After len random letters each byte is NUL or 'q', so some arrays lack a NUL and others carry
    // text after it that the operations must keep.
    for (uint32_t i = 0; i < cap; i++) s[i] = i < len ? "abcAB"[rng() % 5] : (rng() % 2 ? '\0' : 'q');
    return s;
  };
  for (int k = 0; k < 20000; k++) {
    const uint32_t dcap = 1 + rng() % 12, scap = 1 + rng() % 8;
    const std::string d = random_array(dcap), s = random_array(scap);
    const std::string dt = models::str(d), st = models::str(s);
    // pos ranges from -2 to dcap+1 and n from -2 to 9, covering negative values and values past
    // the end.
    const int32_t pos = int32_t(rng() % (dcap + 4)) - 2, n = int32_t(rng() % 12) - 2;
    Array a(dcap, "");
    memcpy(a.data(), d.data(), dcap);
    // k cycles through all seven operations, about 2,857 cases each.
    const models::Op op = models::Op(k % models::kOps);
    const std::string want = models::o2(op, d, s, pos, n);
    switch (op) {
      case models::kInsert: O2Strings_Insert(s.data(), scap, pos, a.data(), dcap); break;
      case models::kAppend: O2Strings_Append(s.data(), scap, a.data(), dcap); break;
      case models::kDelete: O2Strings_Delete(a.data(), dcap, pos, n); break;
      case models::kReplace: O2Strings_Replace(s.data(), scap, pos, a.data(), dcap); break;
      case models::kExtract: O2Strings_Extract(s.data(), scap, pos, n, a.data(), dcap); break;
      case models::kPos:
        // For Pos, s is the pattern and the destination array is the searched text; the array is
        // unchanged, so the whole-array check below still applies.
        ASSERT_EQ(O2Strings_Pos(s.data(), scap, a.data(), dcap, pos), models::o2_pos(s, d, pos))
            << st << " in " << dt << " from " << pos;
        break;
      case models::kCap:
        O2Strings_Cap(a.data(), dcap);
        // Cap must not change the length either.
        ASSERT_EQ(O2Strings_Length(a.data(), dcap), int16_t(dt.size()));
        break;
      default: break;
    }
    ASSERT_EQ(a.whole(), want) << "operation " << k % models::kOps << " pos " << pos << " n " << n << " on \"" << dt
                               << "\" cap " << dcap << " with \"" << st << "\"";
    ASSERT_TRUE(a.guards_intact());
  }
}

}  // namespace
