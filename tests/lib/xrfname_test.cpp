// xrFName: the listed examples on POSIX, MS-DOS and VMS syntax, the copying
// procedures with short destinations, and random names on every platform
// against the model of models.h.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "lib_test.h"
#include "models.h"

namespace {

using models::Platform;
// Fields are path end, extension separator, drive separator, then the msdos, vms and amiga flags.
// With all three flags off the model ignores ':', so on POSIX "C:foo" is all base.
const Platform kPosix = {'/', '.', ':', false, false, false};
const Platform kMsdos = {'\\', '.', ':', true, false, false};
const Platform kVms = {']', '.', ':', false, true, false};
const Platform kAmiga = {'/', '.', ':', false, false, true};

using models::use;

class XrFName : public testing::Test {
 protected:
  static void SetUpTestSuite() { xrFName_BEGIN(); }
  // A test that switches platforms leaves the next test on POSIX.
  void TearDown() override { use(kPosix); }
};

using models::Split;

// Runs SplitFileName into three '~'-filled arrays and ParseFileName on the same name; ok comes
// from the parse, so one Split checks both procedures.
Split split(const std::string &name, uint32_t cap = 64) {
  std::vector<char> d(cap, '~'), b(cap, '~'), e(cap, '~');
  xrFName_KRT_SplitFileName(name.c_str(), uint32_t(name.size() + 1), d.data(), cap, b.data(), cap,
                            e.data(), cap);
  xrFName_FileNameParts r;
  xrFName_KRT_ParseFileName(name.c_str(), uint32_t(name.size() + 1), &r);
  return {r.ok != 0, text_of(d.data(), cap), text_of(b.data(), cap), text_of(e.data(), cap)};
}

TEST_F(XrFName, PosixExamples) {
  struct Case {
    const char *name;
    bool ok;
    const char *dir, *base, *ext;
  } cases[] = {
      {"a/b.c", true, "a", "b", "c"},   {"/abc", true, "/", "abc", ""},
      {"abc", true, "", "abc", ""},     {"abc.", true, "", "abc", ""},
      {".profile", true, "", "", "profile"}, {"dir/", false, "", "", ""},
      {"x.tar.gz", true, "", "x.tar", "gz"}, {"", false, "", "", ""},
      {"/usr/lib/libm.so", true, "/usr/lib", "libm", "so"}, {"C:foo", true, "", "C:foo", ""},
  };
  // "dir/" has neither base nor extension and so fails, with every part empty; ".profile" is all
  // extension.
  for (const Case &c : cases) {
    Split s = split(c.name);
    EXPECT_EQ(s.ok, c.ok) << c.name;
    EXPECT_EQ(s.dir, c.dir) << c.name;
    EXPECT_EQ(s.base, c.base) << c.name;
    EXPECT_EQ(s.ext, c.ext) << c.name;
  }
  xrFName_FileNameParts r;
  xrFName_KRT_ParseFileName("/abc", 5, &r);
  // A separator at index 0 keeps the root "/" as the directory, so dirLen is 1.
  EXPECT_EQ(r.dirLen, 1u);
  EXPECT_EQ(r.namePos, 1u);
  xrFName_KRT_ParseFileName("", 1, &r);
  EXPECT_TRUE(!r.ok && r.dirPos == 0 && r.dirLen == 0 && r.namePos == 0 && r.nameLen == 0 && r.extPos == 0 &&
              r.extLen == 0);
  char dir[8] = "old";
  xrFName_KRT_ExtractPath("dir/", 5, dir, 8);
  // "dir/" fails to parse, so ExtractPath leaves an empty text over "old".
  EXPECT_STREQ(dir, "");
}

TEST_F(XrFName, PrefixPlatforms) {
  use(kMsdos);
  Split s = split("C:foo");
  EXPECT_TRUE(s.ok);
  EXPECT_EQ(s.dir, "C:");
  EXPECT_EQ(s.base, "foo");
  // A path end at index 2 after a drive separator at index 1 keeps "C:\" as the directory.
  // "AB:foo" is refused because on MS-DOS the drive separator must be at index 1.
  s = split("C:\\foo");
  EXPECT_EQ(s.dir, "C:\\");
  EXPECT_EQ(s.base, "foo");
  s = split("AB:foo");
  EXPECT_FALSE(s.ok);
  EXPECT_EQ(s.dir, "");
  s = split("C:\\dir\\f.txt");
  EXPECT_EQ(s.dir, "C:\\dir");
  EXPECT_EQ(s.ext, "txt");
  use(kVms);
  // On VMS the directory keeps its closing ']'.
  s = split("dev:[dir]f.x");
  EXPECT_EQ(s.dir, "dev:[dir]");
  EXPECT_EQ(s.base, "f");
  EXPECT_EQ(s.ext, "x");
  s = split("dev:f.x");
  EXPECT_EQ(s.dir, "dev:");
  use(kAmiga);
  s = split("Work:dir/f.info");
  EXPECT_EQ(s.dir, "Work:dir");
  EXPECT_EQ(s.base, "f");
}

TEST_F(XrFName, ShortDestinations) {
  char d[4], b[3], e[2];
  memset(b, '~', sizeof b);
  // Each destination is exactly as long as its part or shorter, so it is filled with no NUL:
  // "abcdef" is cut to "abcd".
  xrFName_KRT_SplitFileName("abcdef/ghi.jk", 14, d, 4, b, 3, e, 2);
  EXPECT_EQ(std::string(d, 4), "abcd");  // fills the array: no NUL
  EXPECT_EQ(std::string(b, 3), "ghi");
  EXPECT_EQ(std::string(e, 2), "jk");
  char base[8];
  xrFName_KRT_ExtractBaseName("a/bc.d", 7, base, 8);
  EXPECT_STREQ(base, "bc");
  char ext[8];
  xrFName_KRT_ExtractFileExt("a/bc.d", 7, ext, 8);
  EXPECT_STREQ(ext, "d");
  // A name that fills its array.
  xrFName_KRT_ExtractFileExt("x.yz", 4, ext, 8);
  EXPECT_STREQ(ext, "yz");
}

TEST_F(XrFName, AgreesWithModel) {
  std::mt19937 rng(20261217);
  const Platform platforms[] = {kPosix, kMsdos, kVms, kAmiga};
  // Holds the separators of every platform, so each platform sees its own and the others' as plain
  // characters.
  const char alphabet[] = "ab./\\:[]";
  for (int k = 0; k < 20000; k++) {
    const Platform &p = platforms[k % 4];
    use(p);
    const uint32_t cap = 1 + rng() % 12;
    std::vector<char> name(cap);
    const uint32_t len = rng() % (cap + 1);
    // When len equals cap the name has no NUL.
    for (uint32_t i = 0; i < cap; i++) name[i] = i < len ? alphabet[rng() % (sizeof alphabet - 1)] : '\0';
    const std::string text = text_of(name.data(), cap);
    const models::Split want = models::fname(text, p);
    const uint32_t dcap = 1 + rng() % 6;
    std::vector<char> d(dcap, '~'), b(dcap, '~'), e(dcap, '~');
    xrFName_KRT_SplitFileName(name.data(), cap, d.data(), dcap, b.data(), dcap, e.data(), dcap);
    xrFName_FileNameParts r;
    xrFName_KRT_ParseFileName(name.data(), cap, &r);
    // The expected bytes are the part cut to dcap, plus a NUL when shorter: with dcap 3, "ab"
    // expects "ab\0" and "abcd" expects "abc". Bytes past these are not compared.
    auto fits = [&](const std::string &part, const std::vector<char> &got) {
      std::string expect = part.substr(0, dcap);
      if (expect.size() < dcap) expect += '\0';
      return std::string(got.data(), expect.size()) == expect;
    };
    ASSERT_EQ(r.ok != 0, want.ok) << text << " on platform " << k % 4;
    ASSERT_TRUE(fits(want.dir, d)) << text << " on platform " << k % 4 << ": dir " << want.dir;
    ASSERT_TRUE(fits(want.base, b)) << text << " on platform " << k % 4 << ": base " << want.base;
    ASSERT_TRUE(fits(want.ext, e)) << text << " on platform " << k % 4 << ": ext " << want.ext;
  }
}

}  // namespace
