// The STABS reader (xruSTABS) against a sample executable built with STABS
// information, whose entries objdump -G lists independently; the running
// executable through a child program; and mutated images of the sample.
#include <dirent.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "child.h"
#include "krt_stabs.h"

namespace {

using Image = std::vector<uint8_t>;

// One line of objdump -G.
struct Listed {
  // n_type from the listing, or -1 for a unit header, which the reader returns as type 0.
  int type;  // -1 for the unit headers ("HdrSym")
  unsigned other, desc, value, strx;
  bool has_name;
  std::string name;
};

// Maps an objdump mnemonic to its stab type code, and "HdrSym" to -1.
int stab_type(const std::string &token) {
  static const std::map<std::string, int> names = {
      {"GSYM", 0x20},  {"FNAME", 0x22}, {"FUN", 0x24},   {"STSYM", 0x26},  {"LCSYM", 0x28},
      {"MAIN", 0x2a},  {"ROSYM", 0x2c}, {"PC", 0x30},    {"NSYMS", 0x32},  {"NOMAP", 0x34},
      {"OBJ", 0x38},   {"OPT", 0x3c},   {"RSYM", 0x40},  {"M2C", 0x42},    {"SLINE", 0x44},
      {"DSLINE", 0x46}, {"BSLINE", 0x48}, {"DEFD", 0x4a}, {"FLINE", 0x4c}, {"EHDECL", 0x50},
      {"CATCH", 0x54}, {"SSYM", 0x60},  {"ENDM", 0x62},  {"SO", 0x64},     {"LSYM", 0x80},
      {"BINCL", 0x82}, {"SOL", 0x84},   {"PSYM", 0xa0},  {"EINCL", 0xa2},  {"ENTRY", 0xa4},
      {"LBRAC", 0xc0}, {"EXCL", 0xc2},  {"SCOPE", 0xc4}, {"RBRAC", 0xe0},  {"BCOMM", 0xe2},
      {"ECOMM", 0xe4}, {"ECOML", 0xe8}, {"LENG", 0xfe},  {"HdrSym", -1}};
  auto it = names.find(token);
  if (it != names.end()) return it->second;
  char *end;
  // A token missing from the table must be decimal. A trailing non-digit records a failure, yet
  // the parsed prefix, 0 if none, is still returned.
  long n = strtol(token.c_str(), &end, 10);
  if (*end != '\0') ADD_FAILURE() << "unknown stab type " << token;
  return int(n);
}

// The entries of ".stab" as objdump -G lists them: "Symnum n_type n_othr
// n_desc n_value n_strx String", the string after the six-wide n_strx
// column and one blank.
std::vector<Listed> objdump_stabs(const std::string &path) {
  std::vector<Listed> list;
  // The path is quoted for the shell and stderr is dropped. If popen fails the list is empty,
  // which SetUp turns into a fatal failure.
  FILE *p = popen(("objdump -G '" + path + "' 2>/dev/null").c_str(), "r");
  if (p == nullptr) return list;
  bool in_stab = false;
  char line[8192];
  while (fgets(line, sizeof line, p) != nullptr) {
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    // Each "Contents of" heading resets in_stab, so only rows under the .stab heading are taken
    // and those of a later section are skipped.
    if (text.rfind("Contents of ", 0) == 0) in_stab = text == "Contents of .stab section:";
    long symnum, desc;
    char type[32];
    unsigned other, value, strx;
    int strx_start, strx_end;
    // Six fields must convert (%n does not count), so headings and blank lines are skipped.
    // strx_start and strx_end bracket the digits of n_strx.
    if (!in_stab || sscanf(text.c_str(), "%ld %31s %u %ld %x %n%u%n", &symnum, type, &other, &desc,
                           &value, &strx_start, &strx, &strx_end) != 6) {
      continue;
    }
    // n_desc is read signed and cut to 16 bits, so a listed -1 compares as 65535.
    Listed l{stab_type(type), other, unsigned(uint16_t(desc)), value, strx, false, ""};
    // The name starts after the n_strx column padded to six and one blank. For digits at 40 to 44,
    // pad max(0, 6-4) = 2 gives name_at 44+2+1 = 47.
    size_t name_at = size_t(strx_end) + size_t(std::max(0, 6 - (strx_end - strx_start))) + 1;
    // Headers, rows too short to reach the name, and rows showing " *" at that spot keep has_name
    // false, so their names are not compared.
    if (l.type != -1 && name_at <= text.size() && text.compare(name_at - 1, 2, " *") != 0) {
      l.has_name = true;
      l.name = text.substr(name_at);
    }
    list.push_back(l);
  }
  pclose(p);
  return list;
}

// Also counts ".", ".." and the directory's own descriptor, the same on every call, so only
// differences between counts matter.
int open_descriptors() {
  int n = 0;
  DIR *d = opendir("/proc/self/fd");
  while (readdir(d) != nullptr) n++;
  closedir(d);
  return n;
}

// A missing file gives an empty image, which SetUp's size check rejects.
Image load(const char *path) {
  std::ifstream in(path, std::ios::binary);
  return Image(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A temporary file holding an image, removed at the end of the scope.
struct TempFile {
  // mkstemp overwrites the six X's in place, so the path must be a writable array.
  char path[32] = "/tmp/stabs_test_XXXXXX";
  explicit TempFile(const Image &image) {
    int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    // Failures here are recorded, not fatal: the destructor still unlinks whatever was created.
    EXPECT_EQ(write(fd, image.data(), image.size()), ssize_t(image.size()));
    close(fd);
  }
  ~TempFile() { unlink(path); }
};

// memcpy writes values in host byte order at any offset, aligned or not.
void put16(Image &m, size_t at, uint16_t v) { memcpy(&m[at], &v, 2); }
void put32(Image &m, size_t at, uint32_t v) { memcpy(&m[at], &v, 4); }

// Appends a copy of the section headers laid `stride` bytes apart (39: each
// overlaps the next one's first byte) and points the file header at it.
void relay_headers(Image &m, uint16_t stride) {
  Elf32_Ehdr eh;
  memcpy(&eh, m.data(), sizeof eh);
  const Image old(m.begin() + eh.e_shoff, m.begin() + eh.e_shoff + eh.e_shnum * eh.e_shentsize);
  const size_t at = m.size();
  // Room for e_shnum - 1 strides plus one whole 40-byte header, since only the last header needs
  // its full size. 30 headers at stride 39 need 29*39+40 = 1171 bytes.
  m.resize(at + size_t(eh.e_shnum - 1) * stride + sizeof(Elf32_Shdr));
  // Copies go in index order, so with a stride under 40 each header overwrites the last bytes of
  // the one before.
  for (size_t i = 0; i < eh.e_shnum; i++) {
    memcpy(&m[at + i * stride], &old[i * eh.e_shentsize], sizeof(Elf32_Shdr));
  }
  // In the 32-bit file header, offset 32 is e_shoff and offset 46 is e_shentsize.
  put32(m, 32, uint32_t(at));
  put16(m, 46, stride);
}

// Where the sample's file header and section headers lie.
struct Layout {
  // Built from the unmutated sample: its offsets say where a copy is to be changed.
  Elf32_Ehdr eh;
  std::vector<Elf32_Shdr> sections;
  int stab = -1, stabstr = -1, comment = -1;

  explicit Layout(const Image &m) {
    memcpy(&eh, m.data(), sizeof eh);
    sections.resize(eh.e_shnum);
    memcpy(sections.data(), &m[eh.e_shoff], eh.e_shnum * sizeof(Elf32_Shdr));
    for (int i = 0; i < eh.e_shnum; i++) {
      // Names come from the table of section e_shstrndx. A later section of the same name replaces
      // an earlier one, and a missing name keeps -1.
      std::string name = reinterpret_cast<const char *>(&m[names() + sections[i].sh_name]);
      if (name == ".stab") stab = i;
      if (name == ".stabstr") stabstr = i;
      if (name == ".comment") comment = i;
    }
  }
  uint32_t names() const { return sections[eh.e_shstrndx].sh_offset; }
  // Steps by the file's e_shentsize, so header(e_shnum) is where the header table ends.
  size_t header(int i) const { return eh.e_shoff + size_t(i) * eh.e_shentsize; }
  size_t field(int i, size_t offset) const { return header(i) + offset; }
};

// Byte offsets of the three header fields the reader uses, per the ELF32 layout.
constexpr size_t kShName = offsetof(Elf32_Shdr, sh_name);
constexpr size_t kShOffset = offsetof(Elf32_Shdr, sh_offset);
constexpr size_t kShSize = offsetof(Elf32_Shdr, sh_size);

class Stabs : public ::testing::Test {
 protected:
  // BEGIN comes before any other reader call. The descriptor count taken last is the baseline that
  // TearDown checks for leaks.
  void SetUp() override {
    xruSTABS_BEGIN();
    sample = load(KRT_STABS_SAMPLE);
    ASSERT_GT(sample.size(), sizeof(Elf32_Ehdr));
    listed = objdump_stabs(KRT_STABS_SAMPLE);
    ASSERT_FALSE(listed.empty());
    fds = open_descriptors();
  }
  void TearDown() override {
    // Closing must also be accepted when nothing is open, as many tests end closed.
    xruSTABS_CloseMyExe();
    EXPECT_EQ(xruSTABS_GetStabsNumber(), 0u);
    EXPECT_EQ(open_descriptors(), fds);
  }

  // The reader is open on nothing: a read fails.
  static void expect_closed() {
    // The flag starts clear so that only the read can set it.
    KRT_BOOLEAN error = 0;
    KRT_StabEntry entry;
    char name[8];
    xruSTABS_GetStab(0, &error, 0, &entry, name, sizeof name);
    EXPECT_TRUE(error);
  }

  Image sample;
  std::vector<Listed> listed;
  int fds = 0;
};

TEST_F(Stabs, AgreesWithObjdumpEntryByEntry) {
  KRT_BOOLEAN error = 1;
  xruSTABS_OpenFile(KRT_STABS_SAMPLE, &error);
  ASSERT_FALSE(error);
  ASSERT_EQ(xruSTABS_GetStabsNumber(), listed.size());
  EXPECT_EQ(open_descriptors(), fds + 1);
  // The caller walks the units: a header (type 0) gives the size of the
  // unit's strings, which follow those of the unit before.
  uint32_t base = 0, next_base = 0;
  int headers = 0, names = 0;
  for (uint32_t i = 0; i < listed.size(); i++) {
    KRT_StabEntry e;
    char name[4096];
    // base is the current unit's string base. A header is read with the base of the unit before
    // it, which does not change its name.
    xruSTABS_GetStab(base, &error, i, &e, name, sizeof name);
    ASSERT_FALSE(error) << i;
    const Listed &l = listed[i];
    EXPECT_EQ(e.n_type, l.type == -1 ? 0 : l.type) << i;
    EXPECT_EQ(e.n_other, l.other) << i;
    EXPECT_EQ(e.n_desc, l.desc) << i;
    EXPECT_EQ(e.n_value, l.value) << i;
    EXPECT_EQ(e.n_strx, l.strx) << i;
    if (e.n_type == 0) {
      headers++;
      // A header's n_value is the byte size of its unit's strings. With sizes S1 and S2, unit 1
      // reads at base 0 and unit 2 at base S1.
      base = next_base;
      next_base += e.n_value;
    } else if (l.has_name) {
      EXPECT_EQ(std::string(name), l.name) << i;
      names += !l.name.empty();
    }
  }
  // Two units, the sample's two compilation units, and over 20 non-empty names checked against
  // objdump.
  EXPECT_EQ(headers, 2);
  EXPECT_GT(names, 20);
  xruSTABS_CloseMyExe();
  EXPECT_EQ(xruSTABS_GetStabsNumber(), 0u);
  expect_closed();
}

TEST_F(Stabs, NamesAreCutToTheCallersArray) {
  // The sample's long procedure name makes such an entry exist.
  uint32_t index = 0;
  while (index < listed.size() && listed[index].name.size() < 100) index++;
  ASSERT_LT(index, listed.size());
  const std::string full = listed[index].name;
  KRT_BOOLEAN error = 1;
  xruSTABS_OpenFile(KRT_STABS_SAMPLE, &error);
  ASSERT_FALSE(error);
  // Length 0 writes nothing, 1 only the terminator, the name's length cuts its last character,
  // length + 1 holds it all, and 4096 is well past it.
  const uint32_t lengths[] = {0, 1, 2, 12, uint32_t(full.size()), uint32_t(full.size() + 1), 4096};
  for (uint32_t length : lengths) {
    std::vector<char> array(length + 8, 'Z');
    KRT_StabEntry e;
    xruSTABS_GetStab(0, &error, index, &e, array.data(), length);
    EXPECT_FALSE(error) << length;
    if (length > 0) {
      EXPECT_EQ(std::string(array.data()), full.substr(0, length - 1)) << length;
    }
    // The eight 'Z' bytes past length must stay untouched: the reader writes at most length bytes,
    // terminator included.
    EXPECT_EQ(std::string(array.begin() + length, array.end()), std::string(8, 'Z')) << length;
  }
}

TEST_F(Stabs, RunningExecutableReadsItself) {
  std::vector<Listed> own = objdump_stabs(KRT_STABS_SELF);
  ASSERT_GT(own.size(), 2u);
  ChildResult r = run_program("stabs_self");
  ASSERT_EQ(r.status, 0);
  // before-open number, error, number, read error, name of entry 1, after-close number
  EXPECT_EQ(r.out, "0 0 " + std::to_string(own.size()) + " 0 " + own[1].name + " 0\n");
}

TEST_F(Stabs, ExecutableWithoutStabsFails) {
  KRT_BOOLEAN error = 0;
  // The flag starts clear and must be set. A failed open leaves no descriptor open and nothing
  // readable.
  xruSTABS_OpenMyExe(&error);  // this test binary: position-independent, no STABS
  EXPECT_TRUE(error);
  EXPECT_EQ(open_descriptors(), fds);
  expect_closed();
  xruSTABS_OpenFile("/nonexistent/stabs", &error);
  EXPECT_TRUE(error);
}

TEST_F(Stabs, MutatedImagesFailWithNothingOpen) {
  const Layout L(sample);
  ASSERT_GE(L.stab, 1);
  ASSERT_GE(L.stabstr, 1);
  // Appending after the headers, as rename and relay_headers do, then keeps every original offset
  // valid.
  ASSERT_EQ(L.header(L.eh.e_shnum), sample.size()) << "section headers end the file";
  const uint32_t size = uint32_t(sample.size());
  // ".stab.index" appended after the section headers, named from the
  // section-name table.
  auto rename = [&](Image &m, int section) {
    // The new name goes after all headers, with its NUL, and sh_name is made relative to the name
    // table. A name that only begins with ".stab" must not match.
    const uint32_t at = uint32_t(m.size());
    const char text[] = ".stab.index";
    m.insert(m.end(), text, text + sizeof text);
    put32(m, L.field(section, kShName), at - L.names());
  };
  const struct {
    const char *what;
    std::function<void(Image &)> mutate;
  } cases[] = {
      {"empty file", [&](Image &m) { m.clear(); }},
      {"file header cut", [&](Image &m) { m.resize(51); }},
      {"last section header cut", [&](Image &m) { m.resize(L.header(L.eh.e_shnum - 1) + 20); }},
      {"relocatable file", [&](Image &m) { put16(m, 16, ET_REL); }},
      {"shared object", [&](Image &m) { put16(m, 16, ET_DYN); }},
      {"e_shoff 0", [&](Image &m) { put32(m, 32, 0); }},
      {"e_shoff 0, the headers' used fields copied there",
       [&](Image &m) {
         // Section headers at the standard 40-byte size are copied to offset 0 with their used
         // fields, so even readable headers at e_shoff 0 must be refused.
         for (int i = 1; i < L.eh.e_shnum; i++) {
           for (size_t f : {kShName, kShOffset, kShSize}) {
             memcpy(&m[i * 40 + f], &m[L.field(i, f)], 4);
           }
         }
         put32(m, 32, 0);
       }},
      {"e_shoff at end of file", [&](Image &m) { put32(m, 32, size); }},
      {"e_shoff 0xFFFFFFF0", [&](Image &m) { put32(m, 32, 0xFFFFFFF0u); }},
      {"e_shentsize 39", [&](Image &m) { put16(m, 46, 39); }},
      {"e_shentsize 0", [&](Image &m) { put16(m, 46, 0); }},
      {"headers 39 bytes apart", [&](Image &m) { relay_headers(m, 39); }},
      {"e_shnum one past the end", [&](Image &m) { put16(m, 48, L.eh.e_shnum + 1); }},
      {"e_shnum 0xFFFF", [&](Image &m) { put16(m, 48, 0xFFFF); }},
      {"e_shnum 1", [&](Image &m) { put16(m, 48, 1); }},
      {"e_shstrndx 0", [&](Image &m) { put16(m, 50, 0); }},
      {"e_shstrndx 0, section 0 locating the names",
       [&](Image &m) {
         // Section 0's offset points at the real name table, so names resolve through section 0
         // yet must still be refused.
         put32(m, L.field(0, kShOffset), L.names());
         put16(m, 50, 0);
       }},
      {"e_shstrndx past the end", [&](Image &m) { put16(m, 50, L.eh.e_shnum); }},
      {"e_shstrndx 0xFFFF", [&](Image &m) { put16(m, 50, 0xFFFF); }},
      {"name table past the end",
       [&](Image &m) { put32(m, L.field(L.eh.e_shstrndx, kShOffset), size + 100); }},
      {"name table at 0xFFFFFFFF",
       [&](Image &m) { put32(m, L.field(L.eh.e_shstrndx, kShOffset), 0xFFFFFFFFu); }},
      {".stab named .stabstr",
       [&](Image &m) { put32(m, L.field(L.stab, kShName), L.sections[L.stabstr].sh_name); }},
      {".stab named .stab.index", [&](Image &m) { rename(m, L.stab); }},
      {"only section 0 named .stab",
       [&](Image &m) {
         // Section 0 becomes a copy of .stab and the real .stab is renamed, leaving section 0 the
         // only section named .stab.
         memcpy(&m[L.header(0)], &m[L.header(L.stab)], sizeof(Elf32_Shdr));
         rename(m, L.stab);
       }},
      {".stabstr named .stab.index", [&](Image &m) { rename(m, L.stabstr); }},
      {".stab size 0", [&](Image &m) { put32(m, L.field(L.stab, kShSize), 0); }},
      {".stab size 11", [&](Image &m) { put32(m, L.field(L.stab, kShSize), 11); }},
      {".stab offset 0", [&](Image &m) { put32(m, L.field(L.stab, kShOffset), 0); }},
      {".stabstr size 0", [&](Image &m) { put32(m, L.field(L.stabstr, kShSize), 0); }},
      {".stabstr offset 0", [&](Image &m) { put32(m, L.field(L.stabstr, kShOffset), 0); }},
  };
  // Every case must fail the open, leave no descriptor behind, and leave reads failing.
  for (const auto &c : cases) {
    Image m = sample;
    c.mutate(m);
    TempFile file(m);
    KRT_BOOLEAN error = 0;
    xruSTABS_OpenFile(file.path, &error);
    EXPECT_TRUE(error) << c.what;
    EXPECT_EQ(open_descriptors(), fds) << c.what;
    expect_closed();
  }
}

TEST_F(Stabs, SectionsAreTakenByTheirFullNameAndTheLastWins) {
  const Layout L(sample);
  // .comment comes after .stab, so renaming it gives a later section of the same name.
  ASSERT_GT(L.comment, L.stab);
  const struct {
    const char *what;
    std::function<void(Image &)> mutate;
    // Entries are 12 bytes and a partial entry is dropped: 100 bytes give 8. Strides of 40 and 48
    // show that e_shentsize is followed.
    uint32_t number;
  } cases[] = {
      {"unchanged", [](Image &) {}, uint32_t(listed.size())},
      {"headers 40 bytes apart", [](Image &m) { relay_headers(m, 40); }, uint32_t(listed.size())},
      {"headers 48 bytes apart", [](Image &m) { relay_headers(m, 48); }, uint32_t(listed.size())},
      {".stab of 100 bytes", [&](Image &m) { put32(m, L.field(L.stab, kShSize), 100); }, 8},
      {"a later section named .stab",
       [&](Image &m) { put32(m, L.field(L.comment, kShName), L.sections[L.stab].sh_name); },
       L.sections[L.comment].sh_size / 12},
  };
  for (const auto &c : cases) {
    Image m = sample;
    c.mutate(m);
    TempFile file(m);
    KRT_BOOLEAN error = 1;
    xruSTABS_OpenFile(file.path, &error);
    EXPECT_FALSE(error) << c.what;
    EXPECT_EQ(xruSTABS_GetStabsNumber(), c.number) << c.what;
    xruSTABS_CloseMyExe();
  }
}

TEST_F(Stabs, OffsetsDoNotWrapAround) {
  const Layout L(sample);
  {
    // Entry 1 would lie at 0x100000000, offset 0 after a 32-bit wrap.
    Image m = sample;
    // Entry 0 lies at 0xFFFFFFF4 and entry 1 at 0x100000000. The open succeeds, but each read must
    // fail rather than wrap to the file's start.
    put32(m, L.field(L.stab, kShOffset), 0xFFFFFFF4u);
    TempFile file(m);
    KRT_BOOLEAN error = 1;
    xruSTABS_OpenFile(file.path, &error);
    ASSERT_FALSE(error);
    for (uint32_t index : {0u, 1u, 2u}) {
      KRT_StabEntry e;
      char name[16];
      error = 0;
      xruSTABS_GetStab(0, &error, index, &e, name, sizeof name);
      EXPECT_TRUE(error) << index;
    }
    xruSTABS_CloseMyExe();
  }
  KRT_BOOLEAN error = 1;
  xruSTABS_OpenFile(KRT_STABS_SAMPLE, &error);
  ASSERT_FALSE(error);
  KRT_StabEntry e;
  char name[16] = "stale";
  // Base plus n_strx passes 32 bits. The read fails and the name is emptied, not left "stale".
  xruSTABS_GetStab(0xFFFFFFFFu, &error, 1, &e, name, sizeof name);
  EXPECT_TRUE(error);
  EXPECT_STREQ(name, "");
}

// A name read that meets the end of the file ends right after the bytes
// read; one that starts beyond the end is empty. Neither is an error.
TEST_F(Stabs, NameAtTheEndOfTheFile) {
  const Layout L(sample);
  Image m = sample;
  // The last three bytes become "xyz", with no NUL after them in the file.
  memcpy(&m[m.size() - 3], "xyz", 3);
  TempFile file(m);
  KRT_BOOLEAN error = 1;
  xruSTABS_OpenFile(file.path, &error);
  ASSERT_FALSE(error);
  // base that puts entry 1's name right at the end of the file
  const uint32_t index = 1;
  // With this base, the .stabstr offset plus base plus entry 1's n_strx equals the file size.
  const uint32_t to_end = uint32_t(m.size()) - L.sections[L.stabstr].sh_offset - listed[index].strx;
  const struct {
    uint32_t base;
    const char *name;
  } cases[] = {{to_end - 3, "xyz"}, {to_end - 1, "z"}, {to_end, ""}, {to_end + 10, ""}};
  for (const auto &c : cases) {
    char name[32];
    // The 'Q' fill shows up in the result if the terminator is not written.
    memset(name, 'Q', sizeof name);
    KRT_StabEntry e;
    xruSTABS_GetStab(c.base, &error, index, &e, name, sizeof name);
    EXPECT_FALSE(error) << c.name;
    EXPECT_STREQ(name, c.name);
  }
}

TEST_F(Stabs, ReadErrorIsOnlyEverSet) {
  KRT_BOOLEAN error = 1;
  xruSTABS_OpenFile(KRT_STABS_SAMPLE, &error);
  ASSERT_FALSE(error);
  KRT_StabEntry e;
  char name[64] = "untouched";
  // A flag already set is left set: the entry is still read, but the name array is not touched.
  error = 1;  // an error already set stops the read after the entry
  xruSTABS_GetStab(0, &error, 1, &e, name, sizeof name);
  EXPECT_TRUE(error);
  EXPECT_EQ(e.n_strx, listed[1].strx);
  EXPECT_STREQ(name, "untouched");
  // A second open replaces the first without leaving it open.
  xruSTABS_OpenFile(KRT_STABS_SAMPLE, &error);
  EXPECT_FALSE(error);
  EXPECT_EQ(open_descriptors(), fds + 1);
}

}  // namespace
