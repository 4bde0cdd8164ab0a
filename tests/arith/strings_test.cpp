// CAP, string assignment, string length and string comparison.
//
// KRT_LENGTH and KRT_STRCMP_PROC (and their second names _KRT_LENGTH and
// _KRT_STRCMP_PROC), and each of their variants on its own (word at a time;
// SSE2 where the processor has it), are checked against character-by-character
// versions written here, on a large seeded set of random arrays. Every array
// sits at the very end of a heap block of its own, behind a gap that sets its
// alignment, so a read past the array is reported in the sanitizer build.
// The SSE2 variants may read past an array's end inside its page, which the
// sanitizer cannot judge: they are built without its checks, and the sanitizer
// build shows that nothing of theirs is reported; arrays against a page that
// cannot be read check that they go no further.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "xrStrings.h"
#include "krt_rts.h"

namespace {

// ---- Character-by-character versions -------------------------------------

uint32_t ref_length(const uint8_t *p, uint32_t length) {
  uint32_t i = 0;
  while (i < length && p[i] != 0) i++;
  return i;
}

int32_t ref_strcmp(const uint8_t *a, uint32_t a_length, const uint8_t *b, uint32_t b_length) {
  const uint32_t n = a_length < b_length ? a_length : b_length;
  uint32_t i = 0;
  while (i < n && a[i] != 0 && a[i] == b[i]) i++;
  if (i < n) return a[i] < b[i] ? -1 : (a[i] > b[i] ? 1 : 0);
  const uint32_t a_end = (i < a_length && a[i] == 0) ? i : a_length;
  const uint32_t b_end = (i < b_length && b[i] == 0) ? i : b_length;
  return a_end < b_end ? -1 : (a_end > b_end ? 1 : 0);
}

// ---- An array at the end of its own heap block -----------------------------

// `bytes` placed `offset` bytes into a block of exactly offset + size bytes
// (blocks are aligned to 8), so the array ends where the block ends.
class Fenced {
 public:
  Fenced(const std::string &bytes, uint32_t offset)
      : block_(static_cast<uint8_t *>(std::malloc(offset + bytes.size()))), offset_(offset) {
    if (!bytes.empty()) std::memcpy(block_ + offset, bytes.data(), bytes.size());
  }
  ~Fenced() { std::free(block_); }
  Fenced(const Fenced &) = delete;
  Fenced &operator=(const Fenced &) = delete;
  const char *data() const { return reinterpret_cast<const char *>(block_ + offset_); }
  const uint8_t *bytes() const { return block_ + offset_; }

 private:
  uint8_t *block_;
  uint32_t offset_;
};

std::string S(const char *text, size_t length) { return std::string(text, length); }

// ---- Variants ----------------------------------------------------------------

struct Variant {
  const char *name;
  uint32_t (*length)(const char *, uint32_t);
  int32_t (*compare)(const char *, uint32_t, const char *, uint32_t);
};

// Every variant this processor can run, the entry points first.
std::vector<Variant> variants() {
  std::vector<Variant> v = {{"entry", KRT_LENGTH, KRT_STRCMP_PROC},
                            {"second name", _KRT_LENGTH, _KRT_STRCMP_PROC},
                            {"word", krt::length_word, krt::strcmp_word}};
  if (krt::strings_sse2()) v.push_back({"sse2", krt::length_sse2, krt::strcmp_sse2});
  return v;
}

// ---- Table cases ----------------------------------------------------------

TEST(Strings, CapOfEveryCharacter) {
  struct Case {
    uint32_t in, out;
  } const cases[] = {{'a', 'A'}, {'z', 'Z'}, {'m', 'M'},  {'A', 'A'}, {'Z', 'Z'}, {96, 96},   {123, 123},
                     {'0', '0'}, {0, 0},     {127, 127},  {128, 128}, {200, 200}, {225, 225}, {255, 255}};
  for (const Case &c : cases) EXPECT_EQ(KRT_CAP(c.in), c.out) << "character " << c.in;
  for (uint32_t ch = 0; ch < 256; ch++)
    EXPECT_EQ(KRT_CAP(ch), (ch >= 97 && ch <= 122) ? ch - 32 : ch) << "character " << ch;
}

TEST(Strings, Copy) {
  struct Case {
    std::string src;
    uint32_t dst_length;
    std::string expected;  // the destination's bytes up to and with the NUL
  } const cases[] = {
      {"abc", 3, S("ab\0", 3)},          // the text fills the array: last character dropped
      {"abc", 4, S("abc\0", 4)},         //
      {"abc", 10, S("abc\0", 4)},        //
      {S("\0bc", 3), 4, S("\0", 1)},     // a source that starts with NUL
      {S("ab\0d", 4), 8, S("ab\0", 3)},  // stops at the source's NUL
      {"", 5, S("\0", 1)},               // source of length 0
      {"abc", 1, S("\0", 1)},            // room for the NUL only
      {"\xC8\x80z", 8, S("\xC8\x80z\0", 4)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("source \"" + c.src + "\" into " + std::to_string(c.dst_length));
    Fenced src(c.src, 1);
    std::vector<char> dst(c.dst_length + 2, '#');  // guard bytes after the array
    char *result = KRT_COPY(src.data(), uint32_t(c.src.size()), dst.data(), c.dst_length);
    EXPECT_EQ(result, dst.data());
    EXPECT_EQ(std::string(dst.data(), c.expected.size()), c.expected);
    for (size_t k = c.expected.size(); k < dst.size(); k++) EXPECT_EQ(dst[k], '#') << "byte " << k;
  }
}

TEST(Strings, Length) {
  struct Case {
    std::string array;
    uint32_t limit;
    uint32_t expected;
  } const cases[] = {
      {"abcde", 5, 5},  {"abcde", 0, 0},           {S("ab\0", 3), 3, 2},
      {"", 0, 0},       {S("\0", 1), 1, 0},        {"abcde", 3, 3},
      {std::string(37, 'x') + '\0' + "yz", 40, 37}, {std::string(64, '\xFF'), 64, 64},
      {S("\x01\x00\x01\x01", 4), 4, 1},  // bytes 1 beside a NUL
      {S("\x80\x81\x00\xFF\x00", 5), 5, 2},
  };
  for (const Case &c : cases)
    for (uint32_t offset = 0; offset < 8; offset++) {
      Fenced a(c.array.substr(0, c.limit), offset);
      for (const Variant &v : variants())
        EXPECT_EQ(v.length(a.data(), c.limit), c.expected)
            << v.name << " \"" << c.array << "\" at offset " << offset;
    }
}

TEST(Strings, Compare) {
  struct Case {
    std::string a, b;
    int32_t expected;
  } const cases[] = {
      {"ab", S("ab\0\0\0", 5), 0},           // a text equals a longer array whose next character is NUL
      {"ab", S("abc\0\0", 5), -1},           // the text that goes on is the greater
      {"b", "abc", 1},                       //
      {"a\xC8", "az", 1},                    // characters compare unsigned
      {S("ab\0xy", 5), S("ab\0pq", 5), 0},   // characters after the first NUL do not count
      {"", "", 0},                           //
      {"", S("\0", 1), 0},                   //
      {"", "a", -1},                         //
      {"abc", "abc", 0},                     //
      {"abc", "abd", -1},                    //
      {"ab", "abc", -1},                     // no NUL: the longer array's text is greater
      {std::string(40, 'q') + "\x80", std::string(40, 'q') + "\x7F", 1},
      {std::string(40, 'q') + '\0' + "1", std::string(40, 'q') + '\0' + "2", 0},
      {std::string(40, 'q'), std::string(40, 'q') + "r", -1},
      {S("\x01\x00", 2), S("\x01\x01", 2), -1},
  };
  for (const Case &c : cases)
    for (uint32_t offset = 0; offset < 8; offset++) {
      Fenced a(c.a, offset), b(c.b, (offset * 3 + 1) & 7);
      const uint32_t la = uint32_t(c.a.size()), lb = uint32_t(c.b.size());
      SCOPED_TRACE("\"" + c.a + "\" and \"" + c.b + "\" at offset " + std::to_string(offset));
      for (const Variant &v : variants()) {
        EXPECT_EQ(v.compare(a.data(), la, b.data(), lb), c.expected) << v.name;
        EXPECT_EQ(v.compare(b.data(), lb, a.data(), la), -c.expected) << v.name;
      }
    }
}

// ---- Randomised comparison with the character-by-character versions -------

class Generator {
 public:
  explicit Generator(uint32_t seed) : state_(seed | 1) {}

  // xorshift32, cheap also in the unoptimised sanitizer build.
  uint32_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }

  uint32_t below(uint32_t n) { return uint32_t((uint64_t(next()) * n) >> 32); }

  uint32_t array_length() { return below(20) == 0 ? 81 + below(500) : below(81); }

  // The characters of a case: mostly ASCII, on which the fast paths run
  // without detours; then a few letters and the bytes that stress the NUL
  // test (1, 0x7F, 0x80, 0x81, 0xFF), so that texts agree often; or any
  // character but NUL.
  enum Alphabet { kAscii, kTricky, kAny, kAlphabets };

  // A character of `alphabet` from 8 random bits.
  static char character(uint32_t bits, Alphabet alphabet) {
    static const uint8_t ascii[] = {'a', 'b', 'A', ' ', '0', 1, 0x7F, 0x80};
    static const uint8_t tricky[] = {'a', 'b', 1, 0x7F, 0x80, 0x81, 0xFE, 0xFF, 0xC8, 'z'};
    bits &= 0xFF;
    switch (alphabet) {
      case kAscii: return char(ascii[bits % sizeof ascii]);
      case kTricky: return char(tricky[bits % sizeof tricky]);
      default: return char(1 + bits % 255);
    }
  }
  char character(Alphabet alphabet) { return character(next() >> 24, alphabet); }

  // A text of `length` characters; NULs: none, one, or several.
  std::string text(uint32_t length, Alphabet alphabet) {
    std::string s(length, '\0');
    char *p = s.data();
    for (uint32_t i = 0; i < length; i += 4) {
      const uint32_t bits = next();
      for (uint32_t k = 0; k < 4 && i + k < length; k++) p[i + k] = character(bits >> (8 * k), alphabet);
    }
    put_nuls(s);
    return s;
  }

  void put_nuls(std::string &s) {
    if (s.empty()) return;
    switch (below(4)) {
      case 0:  // none
        break;
      case 1:  // one, anywhere
      case 2:
        s[below(uint32_t(s.size()))] = '\0';
        break;
      default:  // several
        for (uint32_t k = 1 + below(4); k > 0; k--) s[below(uint32_t(s.size()))] = '\0';
    }
  }

  // A second array that mostly shares a prefix with `a`, differing late.
  std::string partner(const std::string &a, Alphabet alphabet) {
    uint32_t length;
    switch (below(4)) {
      case 0: length = uint32_t(a.size()); break;
      case 1: length = uint32_t(a.size()) + below(9); break;
      case 2: length = uint32_t(a.size()) > 8 ? uint32_t(a.size()) - below(9) : 0; break;
      default: length = array_length();
    }
    if (below(8) == 0) return text(length, alphabet);
    std::string b = a.substr(0, length);
    while (b.size() < length) b += character(alphabet);
    switch (below(5)) {
      case 0:  // identical prefix
        break;
      case 1:  // one change near the end
        if (!b.empty()) b[b.size() - 1 - below(uint32_t(std::min<size_t>(b.size(), 6)))] = character(alphabet);
        break;
      case 2:  // one change anywhere
        if (!b.empty()) b[below(uint32_t(b.size()))] = character(alphabet);
        break;
      case 3:  // different characters after a common NUL
        if (!b.empty()) {
          uint32_t z = below(uint32_t(b.size()));
          b[z] = '\0';
          for (size_t k = z + 1; k < b.size(); k++) b[k] = character(alphabet);
        }
        break;
      default:
        put_nuls(b);
    }
    return b;
  }

 private:
  uint32_t state_;
};

std::string describe(const std::string &s, uint32_t offset) {
  std::string out = "length " + std::to_string(s.size()) + " at offset " + std::to_string(offset) + ": ";
  char hex[4];
  for (unsigned char ch : s) {
    std::snprintf(hex, sizeof hex, "%02X ", ch);
    out += hex;
  }
  return out;
}

TEST(Strings, EveryVariantAgreesWithCharacterByCharacter) {
  const uint32_t seed = 20240611;
  const uint32_t case_count = 1000000;
  Generator gen(seed);
  const std::vector<Variant> all = variants();
  int failures = 0;
  for (uint32_t n = 0; n < case_count && failures < 10; n++) {
    const auto alphabet = Generator::Alphabet(gen.below(Generator::kAlphabets));
    const std::string sa = gen.text(gen.array_length(), alphabet);
    const std::string sb = gen.partner(sa, alphabet);
    const uint32_t oa = gen.below(8), ob = gen.below(8);
    Fenced a(sa, oa), b(sb, ob);
    const uint32_t la = uint32_t(sa.size()), lb = uint32_t(sb.size());
    // Every limit up to the array's length is a valid array too.
    const uint32_t limit = la == 0 ? 0 : gen.below(la + 1);

    const uint32_t len_a = ref_length(a.bytes(), la), len_limit = ref_length(a.bytes(), limit);
    const int32_t ab = ref_strcmp(a.bytes(), la, b.bytes(), lb);
    const int32_t ba = ref_strcmp(b.bytes(), lb, a.bytes(), la);
    const int32_t a_limit = ref_strcmp(a.bytes(), limit, b.bytes(), lb);

    for (const Variant &v : all) {
      const bool ok = v.length(a.data(), la) == len_a && v.length(a.data(), limit) == len_limit &&
                      v.compare(a.data(), la, b.data(), lb) == ab && v.compare(b.data(), lb, a.data(), la) == ba &&
                      v.compare(a.data(), limit, b.data(), lb) == a_limit;
      if (!ok) {
        failures++;
        ADD_FAILURE() << v.name << ": case " << n << " (seed " << seed << "), limit " << limit << "\n a "
                      << describe(sa, oa) << "\n b " << describe(sb, ob) << "\n length "
                      << v.length(a.data(), la) << " expected " << len_a << ", compare "
                      << v.compare(a.data(), la, b.data(), lb) << " expected " << ab << ", reversed "
                      << v.compare(b.data(), lb, a.data(), la) << " expected " << ba;
      }
    }
  }
}

// Short arrays, each ending where its heap block ends, at every alignment:
// the lengths where the SSE2 compare loads 16 bytes past the shorter array
// and its first and second chunk meet. Clean in the sanitizer build too.
TEST(Strings, ShortArraysAtEveryAlignmentEndingWhereTheirBlocksEnd) {
  for (uint32_t length = 1; length <= 33; length++) {
    for (uint32_t offset = 0; offset < 16; offset++) {
      std::string text(length, 'a');
      for (uint32_t k = 0; k < length; k++) text[k] = char('a' + (k * 7 + offset) % 26);
      std::string other = text;
      other[length - 1] = char(other[length - 1] + 1);
      const uint32_t other_offset = (offset * 5 + 3) % 16;
      for (const std::string &b_text : {text, other, text.substr(0, length - 1)}) {
        Fenced a(text, offset), b(b_text, other_offset);
        const uint32_t la = length, lb = uint32_t(b_text.size());
        for (const Variant &v : variants()) {
          EXPECT_EQ(v.compare(a.data(), la, b.data(), lb), ref_strcmp(a.bytes(), la, b.bytes(), lb))
              << v.name << ": length " << length << " at offset " << offset << " against " << lb;
          EXPECT_EQ(v.compare(b.data(), lb, a.data(), la), ref_strcmp(b.bytes(), lb, a.bytes(), la))
              << v.name << ": reversed, length " << length << " at offset " << offset;
          EXPECT_EQ(v.length(a.data(), la), la) << v.name << ": length " << length << " at offset " << offset;
        }
      }
    }
  }
}

// Arrays that end where a page that cannot be read begins, and arrays that
// start where one ends: every length up to 80 at the end, at each of the 16
// alignments at the start, with and without a NUL, must be measured and
// compared without a fault.
TEST(Strings, ArraysBesidePagesThatCannotBeRead) {
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  uint8_t *map = static_cast<uint8_t *>(mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(map, MAP_FAILED);
  ASSERT_EQ(mprotect(map, page, PROT_NONE), 0);
  ASSERT_EQ(mprotect(map + 2 * page, page, PROT_NONE), 0);
  uint8_t *const start = map + page, *const end = map + 2 * page;
  memset(start, 'q', page);
  const std::vector<Variant> all = variants();
  for (uint32_t length = 0; length <= 80; length++)
    for (int nul = 0; nul < 2; nul++) {
      // At the end of the readable page.
      char *a = reinterpret_cast<char *>(end - length);
      memset(a, 'q', length);
      if (nul && length > 0) a[length / 2] = '\0';
      const uint32_t expected = nul && length > 0 ? length / 2 : length;
      // At the start of the readable page, 0 to 15 bytes in.
      for (uint32_t offset = 0; offset < 16; offset++) {
        char *b = reinterpret_cast<char *>(start + offset);
        memcpy(b, a, length);
        for (const Variant &v : all) {
          EXPECT_EQ(v.length(a, length), expected) << v.name << " " << length;
          EXPECT_EQ(v.length(b, length), expected) << v.name << " " << length;
          EXPECT_EQ(v.compare(a, length, b, length), 0) << v.name << " " << length;
          EXPECT_EQ(v.compare(b, length, a, length), 0) << v.name << " " << length;
        }
      }
      memset(start, 'q', 16 + 80);
    }
  munmap(map, 3 * page);
}

// Every array length up to 70 and every alignment, each array ending 0 to 15
// bytes before a page that cannot be read (so every alignment of its start,
// and every length ending exactly at the page): no NUL in the array, then a
// NUL at every position. Characters from 0x01 to 0xFF, above 0x80 among them.
// Comparisons: a second array equal up to every position and differing
// there, once above and once below, against a page of its own; the same
// text in an array one longer with a NUL after it, and one shorter.
class GuardedPages : public ::testing::Test {
 protected:
  void SetUp() override {
    page_ = size_t(sysconf(_SC_PAGESIZE));
    map_ = static_cast<uint8_t *>(mmap(nullptr, 4 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(map_, MAP_FAILED);
    ASSERT_EQ(mprotect(map_ + page_, page_, PROT_NONE), 0);
    ASSERT_EQ(mprotect(map_ + 3 * page_, page_, PROT_NONE), 0);
  }
  void TearDown() override { munmap(map_, 4 * page_); }

  // An array of `length` bytes ending `slack` bytes before the first (0) or
  // second (1) page that cannot be read.
  uint8_t *array(int which, uint32_t length, uint32_t slack) {
    return map_ + (which == 0 ? page_ : 3 * page_) - slack - length;
  }

  size_t page_ = 0;
  uint8_t *map_ = nullptr;
};

constexpr uint32_t kGuardedLengths = 70;

// Character i of the test texts: never NUL, every eighth one above 0x80.
uint8_t text_char(uint32_t i) { return (i & 7) == 5 ? uint8_t(0x80 + (i * 37) % 0x80) : uint8_t('A' + (i * 7) % 57); }

TEST_F(GuardedPages, LengthAtEveryLengthAlignmentAndNulPosition) {
  const std::vector<Variant> all = variants();
  int failures = 0;
  for (uint32_t length = 0; length <= kGuardedLengths; length++)
    for (uint32_t slack = 0; slack < 16; slack++)
      for (uint32_t nul = 0; nul <= length; nul++) {  // nul == length: none
        uint8_t *a = array(0, length, slack);
        for (uint32_t i = 0; i < length; i++) a[i] = text_char(i);
        if (nul < length) a[nul] = 0;
        const uint32_t expected = ref_length(a, length);
        for (const Variant &v : all) {
          const uint32_t got = v.length(reinterpret_cast<const char *>(a), length);
          if (got != expected && failures++ < 10)
            ADD_FAILURE() << v.name << ": length " << length << ", alignment " << (uintptr_t(a) & 15) << ", NUL at "
                          << nul << ": " << got << " expected " << expected;
        }
      }
  EXPECT_EQ(failures, 0);
}

TEST_F(GuardedPages, CompareAtEveryLengthAlignmentAndDifference) {
  const std::vector<Variant> all = variants();
  int failures = 0;
  auto check = [&](const uint8_t *a, uint32_t la, const uint8_t *b, uint32_t lb, const char *what, uint32_t where) {
    const int32_t ab = ref_strcmp(a, la, b, lb), ba = ref_strcmp(b, lb, a, la);
    for (const Variant &v : all) {
      const int32_t got_ab = v.compare(reinterpret_cast<const char *>(a), la, reinterpret_cast<const char *>(b), lb);
      const int32_t got_ba = v.compare(reinterpret_cast<const char *>(b), lb, reinterpret_cast<const char *>(a), la);
      if ((got_ab != ab || got_ba != ba) && failures++ < 10)
        ADD_FAILURE() << v.name << ": lengths " << la << " and " << lb << ", alignments " << (uintptr_t(a) & 15)
                      << " and " << (uintptr_t(b) & 15) << ", " << what << " at " << where << ": " << got_ab << "/"
                      << got_ba << " expected " << ab << "/" << ba;
    }
  };
  for (uint32_t length = 0; length <= kGuardedLengths; length++)
    for (uint32_t slack = 0; slack < 16; slack++) {
      const uint32_t slack_b = (slack * 7 + length) & 15;
      uint8_t *a = array(0, length, slack), *b = array(1, length, slack_b);
      for (uint32_t i = 0; i < length; i++) a[i] = b[i] = text_char(i);
      check(a, length, b, length, "equal, no NUL", length);
      for (uint32_t k = 0; k < length; k++) {
        for (uint8_t other : {uint8_t(a[k] + 1), uint8_t(a[k] - 1), uint8_t(a[k] ^ 0x80), uint8_t(0)}) {
          if (other == a[k]) continue;
          b[k] = other;
          check(a, length, b, length, "difference", k);
        }
        b[k] = a[k] = 0;  // the same NUL in both: equal, whatever follows
        b[length - 1] = length - 1 > k ? uint8_t(b[length - 1] ^ 0x40) : b[length - 1];
        check(a, length, b, length, "common NUL", k);
        for (uint32_t i = 0; i < length; i++) a[i] = b[i] = text_char(i);
      }
      // The same text in an array one shorter (its last character dropped)
      // and in one longer that ends with a NUL, or with a character.
      if (length > 0) {
        uint8_t *shorter = array(1, length - 1, slack_b);
        for (uint32_t i = 0; i + 1 < length; i++) shorter[i] = text_char(i);
        check(a, length, shorter, length - 1, "one shorter", length - 1);
      }
      uint8_t *longer = array(1, length + 1, slack_b);
      for (uint32_t i = 0; i < length; i++) longer[i] = text_char(i);
      longer[length] = 0;
      check(a, length, longer, length + 1, "one longer, NUL", length);
      longer[length] = 0x81;
      check(a, length, longer, length + 1, "one longer, 0x81", length);
    }
  EXPECT_EQ(failures, 0);
}

}  // namespace
