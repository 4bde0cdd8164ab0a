// Directory searches, the working directory, absolute names and the file
// system by name (xosDirs, xosFS), on the real file system.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "krt_os.h"
#include "os_util.h"

namespace {

// What list keeps of one entry: its size, whether it is a directory, and the stamp taken from
// stamp1.
struct Entry {
  int32_t size;
  bool is_dir;
  KRT_DateTime stamp;
};

// Every entry of a search, by name; the names come back through both the
// record and KRT_DirGetName.
std::map<std::string, Entry> list(const std::string &path) {
  std::map<std::string, Entry> entries;
  KRT_DirSearch s;
  // Fills the record with 0xAB bytes first, so each field the loop reads must have been written by
  // KRT_DirOpen or KRT_DirNext and not left over.
  memset(&s, 0xAB, sizeof s);
  // The search holds an entry while done is true; KRT_DirNext moves on, and the loop ends when
  // done turns false.
  for (KRT_DirOpen(&s, path.c_str()); s.done; KRT_DirNext(&s)) {
    char name[300];
    // Each name is checked against the record: nameLen must equal its strlen, stamp1 and stamp2
    // must be byte-equal, and done must stay true after KRT_DirGetName.
    KRT_DirGetName(&s, name, sizeof name);
    EXPECT_TRUE(s.done);
    EXPECT_EQ(s.nameLen, strlen(name));
    EXPECT_EQ(memcmp(&s.stamp1, &s.stamp2, sizeof s.stamp1), 0);
    // Entries are keyed by name, so the map holds one element per distinct name, "." and ".."
    // included.
    entries[name] = {s.size, s.isDir != 0, s.stamp1};
  }
  KRT_DirClose(&s);
  EXPECT_TRUE(s.done);
  return entries;
}

// Restores the working directory when the test ends.
class WorkingDir {
 public:
  // Falls back to "/" when getcwd fails, so the destructor always has a directory to return to.
  WorkingDir() { saved_ = getcwd(buf_, sizeof buf_) != nullptr ? buf_ : "/"; }
  ~WorkingDir() { EXPECT_EQ(chdir(saved_.c_str()), 0); }

 private:
  char buf_[PATH_MAX];
  std::string saved_;
};

}  // namespace

TEST(DirSearch, EmptyDirectoryStillHasItsTwoEntries) {
  TempDir dir;
  const auto entries = list(dir.path());
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_TRUE(entries.at(".").is_dir);
  EXPECT_TRUE(entries.at("..").is_dir);
}

TEST(DirSearch, EntriesAreExaminedInTheSearchedDirectory) {
  TempDir dir;
  WorkingDir keep;
  write_file(dir / "seven", "1234567");
  ASSERT_EQ(mkdir((dir / "sub").c_str(), 0755), 0);
  // UTIME_OMIT in the first timespec leaves the access time as it is; the second sets the
  // modification time to 1000000000 seconds.
  const struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (dir / "seven").c_str(), times, 0), 0);
  // With "/" as the working directory, an entry looked up by its bare name would not be found, so
  // size 7 and the stamp prove each entry is examined inside the searched directory.
  ASSERT_EQ(chdir("/"), 0);  // the working directory has none of these names
  const auto entries = list(dir.path());
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries.at("seven").size, 7);
  EXPECT_FALSE(entries.at("seven").is_dir);
  EXPECT_TRUE(entries.at("sub").is_dir);
  KRT_DateTime expected;
  KRT_UnpackTime(1000000000, &expected);
  EXPECT_EQ(memcmp(&entries.at("seven").stamp, &expected, sizeof expected), 0);
}

TEST(DirSearch, NeverOpenedAndClosedRecordsChangeNothing) {
  KRT_DirSearch s;
  // A zeroed record that KRT_DirOpen never filled. done is set to 1 before each call to show that
  // every call clears it, while name stays "kept" and the caller's array is not written.
  memset(&s, 0, sizeof s);
  strcpy(s.name, "kept");
  s.done = 1;
  KRT_DirNext(&s);
  EXPECT_FALSE(s.done);
  char name[8] = "xxxxxxx";
  s.done = 1;
  KRT_DirGetName(&s, name, sizeof name);
  EXPECT_FALSE(s.done);
  EXPECT_STREQ(name, "xxxxxxx");
  EXPECT_STREQ(s.name, "kept");
  s.done = 1;
  KRT_DirClose(&s);
  EXPECT_FALSE(s.done);

  TempDir dir;
  // Opening sets magic to KRT_DIR_MAGIC and closing resets it to 0. The record then behaves like
  // the never-opened one above, so the second close and the KRT_DirNext leave done false.
  KRT_DirOpen(&s, dir.path().c_str());
  ASSERT_TRUE(s.done);
  EXPECT_EQ(s.magic, KRT_DIR_MAGIC);
  KRT_DirClose(&s);
  EXPECT_TRUE(s.done);
  EXPECT_EQ(s.magic, 0u);
  KRT_DirClose(&s);
  EXPECT_FALSE(s.done) << "closing twice";
  KRT_DirNext(&s);
  EXPECT_FALSE(s.done);

  KRT_DirOpen(&s, (dir / "missing").c_str());
  EXPECT_FALSE(s.done);
}

TEST(DirSearch, NameIntoShortArrayIsNotTerminated) {
  TempDir dir;
  write_file(dir / "abcdef", "");
  KRT_DirSearch s;
  bool seen = false;
  for (KRT_DirOpen(&s, dir.path().c_str()); s.done; KRT_DirNext(&s)) {
    if (strcmp(s.name, "abcdef") != 0) continue;
    seen = true;
    // The array has 4 bytes but the call is told 3. "abc" is written with no terminator, the
    // fourth byte keeps its 'x', and nameLen still reports the full 6.
    char name[4] = {'x', 'x', 'x', 'x'};
    KRT_DirGetName(&s, name, 3);
    EXPECT_EQ(std::string(name, 4), "abcx");
    EXPECT_EQ(s.nameLen, 6u);
  }
  KRT_DirClose(&s);
  EXPECT_TRUE(seen);
}

// An array of no characters is not touched, and may be NULL; done still
// tells whether the search is open.
TEST(DirSearch, NameIntoAnArrayOfNoCharacters) {
  TempDir dir;
  KRT_DirSearch s;
  KRT_DirOpen(&s, dir.path().c_str());
  ASSERT_TRUE(s.done);
  // done is cleared by hand to show that KRT_DirGetName sets it from the open search even when
  // nothing is copied.
  s.done = 0;
  KRT_DirGetName(&s, nullptr, 0);
  EXPECT_TRUE(s.done);
  char kept = '#';
  KRT_DirGetName(&s, &kept, 0);
  EXPECT_EQ(kept, '#');
  KRT_DirClose(&s);
  // After KRT_DirClose the same call clears a done set by hand.
  s.done = 1;
  KRT_DirGetName(&s, nullptr, 0);
  EXPECT_FALSE(s.done);
}

// The size field is 32-bit: an entry beyond 2^31-1 bytes gets 2147483647,
// never a wrapped size. Such files exist and are examined.
TEST(DirSearch, SizesBeyondTheFieldSaturate) {
  TempDir dir;
  const struct {
    int64_t length;
    int32_t size;
  } cases[] = {{INT32_MAX, INT32_MAX},
               {int64_t(INT32_MAX) + 1, INT32_MAX},
               {int64_t(3) << 30, INT32_MAX},
               {(int64_t(1) << 32) + 5, INT32_MAX}};
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++)
    ASSERT_TRUE(make_sparse(dir / ("s" + std::to_string(i)), cases[i].length));
  const auto entries = list(dir.path());
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
    const std::string name = "s" + std::to_string(i);
    SCOPED_TRACE(name);
    ASSERT_EQ(entries.count(name), 1u);
    EXPECT_EQ(entries.at(name).size, cases[i].size);
    // A non-zero year shows the entry was examined; an entry that cannot be examined has year 0,
    // as the dangling-link test checks.
    EXPECT_NE(entries.at(name).stamp.year, 0u) << "examined";
    EXPECT_TRUE(KRT_Exists((dir / name).c_str()));
    int32_t time = 0;
    KRT_BOOLEAN exists = 0;
    KRT_ModifyTime((dir / name).c_str(), &time, &exists);
    EXPECT_TRUE(exists);
  }
}

// Files and folders last changed at times a 32-bit time cannot hold, and
// at the edges of the times it can: each exists and was examined.
// KRT_ModifyTime saturates to the 32-bit calendar time; a directory entry
// holds the true date, under the 32-bit years rule (1900 to 1969 come out
// 100 years later) for the years 1900 to 3799, the true year outside them,
// and 1970-01-01 for a time before the year 1. In a tmpfs when there is
// one, which keeps any time; a time the file system cannot keep is skipped.
TEST(FileSystem, FilesChangedAtAnyTime) {
  // The TZ string "UTC0" makes the expected stamps UTC times.
  Zone utc("UTC0");
  TempDir dir(any_time_base());
  // Each case holds the modification time in seconds, what KRT_ModifyTime must return, and the
  // stamp the entry must show. For example, 2208992461 lies past INT32_MAX, so the calendar time
  // saturates to INT32_MAX while the entry keeps 2040-01-01 01:01:01. By contrast, -14182940 fits
  // in 32 bits, but its 1969 date shows as 2069 under the years rule.
  const struct {
    int64_t when;
    int32_t calendar;
    const char *stamp;
  } cases[] = {
      {2208992461, INT32_MAX, "2040-01-01 01:01:01"},
      {7258118400, INT32_MAX, "2200-01-01 00:00:00"},
      {INT32_MAX, INT32_MAX, "2038-01-19 03:14:07"},
      {int64_t(INT32_MAX) + 1, INT32_MAX, "2038-01-19 03:14:08"},
      {253402300799, INT32_MAX, "9999-12-31 23:59:59"},
      {-14182940, -14182940, "2069-07-20 20:17:40"},
      {INT32_MIN, INT32_MIN, "2001-12-13 20:45:52"},
      {int64_t(INT32_MIN) - 1, INT32_MIN, "2001-12-13 20:45:51"},
      {-2208988800, INT32_MIN, "2000-01-01 00:00:00"},
      {-5364662400, INT32_MIN, "1800-01-01 00:00:00"},
      {-62135596800, INT32_MIN, "0001-01-01 00:00:00"},
      {-62135596801, INT32_MIN, "1970-01-01 00:00:00"},
  };
  const size_t n = sizeof cases / sizeof cases[0];
  std::vector<bool> kept(n);
  for (size_t i = 0; i < n; i++) {
    const std::string p = dir / ("t" + std::to_string(i));
    // File t<i> holds i + 1 bytes, so the size check pairs each entry with its case.
    write_file(p, std::string(i + 1, 'x'));
    // A time that set_mtime could not set leaves kept[i] false, and that file's checks are skipped
    // below.
    kept[i] = set_mtime(p, cases[i].when);
  }
  ASSERT_EQ(mkdir((dir / "folder").c_str(), 0755), 0);
  // The folder takes the first case's time, so a directory's entry is held to the same stamp rule.
  ASSERT_TRUE(set_mtime(dir / "folder", cases[0].when));

  const auto entries = list(dir.path());
  for (size_t i = 0; i < n; i++) {
    const std::string name = "t" + std::to_string(i), p = dir / name;
    SCOPED_TRACE(name + " at " + std::to_string(cases[i].when));
    if (!kept[i]) {
      std::cout << "[  SKIPPED ] the file system does not keep the time " << cases[i].when << "\n";
      continue;
    }
    EXPECT_TRUE(KRT_Exists(p.c_str()));
    // Preset to 12345 so the check proves KRT_ModifyTime wrote the time.
    int32_t time = 12345;
    KRT_BOOLEAN exists = 0;
    KRT_ModifyTime(p.c_str(), &time, &exists);
    EXPECT_TRUE(exists);
    EXPECT_EQ(time, cases[i].calendar);
    ASSERT_EQ(entries.count(name), 1u);
    EXPECT_EQ(entries.at(name).size, int32_t(i + 1));
    EXPECT_FALSE(entries.at(name).is_dir);
    EXPECT_EQ(ymdhms(entries.at(name).stamp), cases[i].stamp);
    EXPECT_EQ(entries.at(name).stamp.zone, 0);

    // Each file must also open with KRT_fOpen (read and write, result 0, file type 0) and with
    // KRT_FileOpenRead, whatever its time.
    KRT_File f = nullptr;
    ASSERT_EQ(KRT_fOpen(&f, p.c_str(), KRT_fAccessRead | KRT_fAccessWrite), 0);
    EXPECT_EQ(KRT_fGetFileType(f), 0);
    KRT_fClose(&f);
    ASSERT_TRUE(KRT_FileOpenRead(&f, p.c_str()));
    KRT_FileClose(f);
  }
  EXPECT_TRUE(KRT_Exists((dir / "folder").c_str()));
  ASSERT_EQ(entries.count("folder"), 1u);
  EXPECT_TRUE(entries.at("folder").is_dir);
  EXPECT_EQ(ymdhms(entries.at("folder").stamp), cases[0].stamp);
}

// Names with every byte value, entries that cannot be examined (a dangling
// link), and an entry removed while the search runs.
TEST(DirSearch, OddAndVanishingEntries) {
  TempDir dir;
  std::string odd;
  // Every byte from 1 to 255 except '/', the only byte besides NUL that a file name cannot hold.
  for (int c = 1; c < 256; c++)
    if (c != '/') odd += char(c);
  write_file(dir / odd, "odd");
  // A link to a missing target cannot be examined: its entry has size 0 and year 0, and is not a
  // directory.
  ASSERT_EQ(symlink("nowhere", (dir / "dangling").c_str()), 0);
  for (int i = 0; i < 50; i++) write_file(dir / ("f" + std::to_string(i)), "x");
  auto entries = list(dir.path());
  ASSERT_EQ(entries.count(odd), 1u);
  EXPECT_EQ(entries.at(odd).size, 3);
  EXPECT_EQ(entries.at("dangling").size, 0);
  EXPECT_EQ(entries.at("dangling").stamp.year, 0u);
  EXPECT_FALSE(entries.at("dangling").is_dir);

  KRT_DirSearch s;
  int delivered = 0;
  for (KRT_DirOpen(&s, dir.path().c_str()); s.done; KRT_DirNext(&s)) {
    // After the first entry, all 50 f files are removed while the search is open; the search must
    // still run to its end, having delivered at least one entry.
    if (delivered++ == 0)
      for (int i = 0; i < 50; i++) remove((dir / ("f" + std::to_string(i))).c_str());
  }
  KRT_DirClose(&s);
  EXPECT_GE(delivered, 1);
}

// Met by a user without privileges: a directory that cannot be read does
// not open; in one that can be read but not searched, every entry is
// delivered with its name but cannot be examined.
TEST(DirSearch, UnreadableDirectoryAndUnexaminableEntries) {
  TempDir dir;
  // The parent gets 0755 so that the unprivileged user can reach both subdirectories.
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  const std::string closed = dir / "closed", listable = dir / "listable";
  // closed has mode 0, so it can be neither read nor searched; listable becomes 0444 after its
  // file is written, so it can be read but not searched.
  ASSERT_EQ(mkdir(closed.c_str(), 0), 0);
  ASSERT_EQ(mkdir(listable.c_str(), 0755), 0);
  write_file(listable + "/three", "abc");
  ASSERT_EQ(chmod(listable.c_str(), 0444), 0);
  // Each lambda's result is compared: closed must not open (done 0), and listable must deliver
  // "three" exactly once with size 0, year 0, and not as a directory.
  EXPECT_EQ(as_unprivileged([&] {
              KRT_DirSearch s;
              KRT_DirOpen(&s, closed.c_str());
              return int(s.done);
            }),
            0);
  EXPECT_EQ(as_unprivileged([&] {
              KRT_DirSearch s;
              int found = 0;
              for (KRT_DirOpen(&s, listable.c_str()); s.done; KRT_DirNext(&s))
                if (strcmp(s.name, "three") == 0 && s.size == 0 && s.stamp1.year == 0 && !s.isDir)
                  found++;
              KRT_DirClose(&s);
              return found;
            }),
            1);
  // Gives search permission back, so the directories' contents can be removed again.
  chmod(listable.c_str(), 0755);
  chmod(closed.c_str(), 0755);
}

TEST(DirSearch, NamesLongerThanPathMax) {
  const std::string too_long(PATH_MAX + 10, 'p');
  KRT_DirSearch s;
  // done is preset to 1, so the check sees KRT_DirOpen clear it for a name of PATH_MAX + 10
  // characters.
  s.done = 1;
  KRT_DirOpen(&s, too_long.c_str());
  EXPECT_FALSE(s.done);
  EXPECT_FALSE(KRT_SetCD(too_long.c_str()));
  EXPECT_FALSE(KRT_CreateDirectory(too_long.c_str()));
  EXPECT_FALSE(KRT_RemoveDirectory(too_long.c_str()));
  int32_t time = 7;
  KRT_BOOLEAN exists = 1;
  KRT_ModifyTime(too_long.c_str(), &time, &exists);
  EXPECT_FALSE(exists);
  EXPECT_EQ(time, 7);
}

TEST(WorkingDirectory, NameLengthChangeCreateRemove) {
  TempDir dir;
  WorkingDir keep;
  ASSERT_TRUE(KRT_SetCD(dir.path().c_str()));
  EXPECT_EQ(KRT_GetCDNameLength(), dir.path().size());
  char name[PATH_MAX];
  KRT_GetCDName(name, sizeof name);
  EXPECT_EQ(std::string(name), dir.path());
  // small has 4 bytes for a longer name; the call writes an empty string instead of a cut name.
  char small[4] = "abc";
  KRT_GetCDName(small, sizeof small);
  EXPECT_EQ(small[0], '\0') << "a name that does not fit gives the empty string";
  EXPECT_FALSE(KRT_SetCD("missing"));

  EXPECT_TRUE(KRT_CreateDirectory("new"));
  // A second create of the same name fails, and remove fails on a directory that is not empty or
  // is gone.
  EXPECT_FALSE(KRT_CreateDirectory("new")) << "it exists";
  struct stat st;
  ASSERT_EQ(stat("new", &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  write_file("new/file", "x");
  EXPECT_FALSE(KRT_RemoveDirectory("new")) << "not empty";
  remove("new/file");
  EXPECT_TRUE(KRT_RemoveDirectory("new"));
  EXPECT_FALSE(KRT_RemoveDirectory("new"));
}

// A working directory whose name is longer than the first buffer (and than
// PATH_MAX): the buffer doubles until the name fits.
TEST(WorkingDirectory, LongNameDoublesTheBuffer) {
  TempDir dir;
  WorkingDir keep;
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  std::string expected = dir.path();
  const std::string component(200, 'd');
  // Adds 200-character components, one mkdir and chdir each, until the expected name exceeds 9000
  // characters.
  while (expected.size() <= 9000) {
    ASSERT_EQ(mkdir(component.c_str(), 0755), 0);
    ASSERT_EQ(chdir(component.c_str()), 0);
    expected += "/" + component;
  }
  EXPECT_EQ(KRT_GetCDNameLength(), expected.size());
  char small[64] = "x";
  KRT_GetCDName(small, sizeof small);
  EXPECT_EQ(small[0], '\0');
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  EXPECT_EQ(KRT_GetCDNameLength(), dir.path().size()) << "the larger buffer serves later calls";
}

TEST(FileSystem, ExistsModifyTimeRemoveRename) {
  TempDir dir;
  const std::string a = dir / "a", b = dir / "b";
  EXPECT_FALSE(KRT_Exists(a.c_str()));
  int32_t time = 12345;
  KRT_BOOLEAN exists = 1;
  KRT_ModifyTime(a.c_str(), &time, &exists);
  EXPECT_FALSE(exists);
  EXPECT_EQ(time, 12345) << "untouched when the file cannot be examined";
  write_file(a, "x");
  const struct timespec times[2] = {{0, UTIME_OMIT}, {1234567890, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, a.c_str(), times, 0), 0);
  EXPECT_TRUE(KRT_Exists(a.c_str()));
  KRT_ModifyTime(a.c_str(), &time, &exists);
  EXPECT_TRUE(exists);
  EXPECT_EQ(time, 1234567890);
  EXPECT_TRUE(KRT_Exists(dir.path().c_str()));

  // KRT_Rename and KRT_Remove return 0 or an errno value: renaming or removing a name that is gone
  // gives ENOENT, and a name too long gives ENAMETOOLONG.
  EXPECT_EQ(KRT_Rename(a.c_str(), b.c_str()), 0);
  EXPECT_EQ(read_file(b), "x");
  EXPECT_EQ(KRT_Rename(a.c_str(), b.c_str()), ENOENT);
  EXPECT_EQ(KRT_Remove(b.c_str()), 0);
  EXPECT_EQ(KRT_Remove(b.c_str()), ENOENT);
  ASSERT_EQ(mkdir(a.c_str(), 0755), 0);
  EXPECT_EQ(KRT_Remove(a.c_str()), 0) << "an empty directory";
  const std::string too_long(PATH_MAX + 10, 'n');
  EXPECT_FALSE(KRT_Exists(too_long.c_str()));
  EXPECT_EQ(KRT_Remove(too_long.c_str()), ENAMETOOLONG);
}

TEST(FileSystem, DrivesAndLabelsAreNotImplemented) {
  uint32_t n = 0;
  char text[8];
  // Every drive and label call answers 38. KRT_SetFileTime returns nothing, so its call on a
  // missing file has no result to check.
  EXPECT_EQ(KRT_GetDrive(&n), 38);
  EXPECT_EQ(KRT_SetDrive(1), 38);
  EXPECT_EQ(KRT_GetDriveCDNameLength(1, &n), 38);
  EXPECT_EQ(KRT_GetDriveCDName(1, text, sizeof text), 38);
  EXPECT_EQ(KRT_GetLabel(1, text, sizeof text), 38);
  KRT_SetFileTime("/nonexistent", 0);
}

TEST(FullName, TruncationRules) {
  TempDir dir;
  WorkingDir keep;
  ASSERT_EQ(mkdir((dir / "home").c_str(), 0755), 0);
  ASSERT_EQ(chdir((dir / "home").c_str()), 0);
  const std::string cwd = dir / "home";
  // L is the length of the working directory's name; the array sizes below are set around it.
  const uint32_t L = uint32_t(cwd.size());
  char out[PATH_MAX + 20];

  KRT_FullName(out, sizeof out, "x");
  EXPECT_EQ(std::string(out), cwd + "/x");
  KRT_FullName(out, sizeof out, "/abs/./../y");
  EXPECT_EQ(std::string(out), "/abs/./../y") << "an absolute name comes back unchanged";
  KRT_FullName(out, sizeof out, "a//../b");
  EXPECT_EQ(std::string(out), cwd + "/a//../b");

  memset(out, '#', sizeof out);
  // L + 1 bytes leave no room for "x", so only a terminator is written at out[0].
  KRT_FullName(out, L + 1, "x");  // the working directory and "/" fill it
  EXPECT_EQ(out[0], '\0');
  memset(out, '#', sizeof out);
  KRT_FullName(out, L + 2, "x");  // exactly: no terminator
  EXPECT_EQ(std::string(out, L + 2), cwd + "/x");
  // Byte L + 2, just past the array given, must still be '#'.
  EXPECT_EQ(out[L + 2], '#');
  memset(out, '#', sizeof out);
  KRT_FullName(out, L, "x");  // the working directory does not fit: "/" then the name
  EXPECT_EQ(std::string(out), "/x");
  // Size 2 still holds "/x" without a terminator; size 1 holds only the terminator, and size 0
  // writes nothing.
  KRT_FullName(out, 2, "x");
  EXPECT_EQ(std::string(out, 2), "/x");
  KRT_FullName(out, 1, "x");
  EXPECT_EQ(out[0], '\0');
  out[0] = '#';
  KRT_FullName(out, 0, "x");
  EXPECT_EQ(out[0], '#') << "an array of no characters is not written";

  // A name of sizeof out + 10 characters cannot fit, with or without a leading "/", so both calls
  // give the empty string.
  const std::string too_long(sizeof out + 10, 'q');
  KRT_FullName(out, sizeof out, too_long.c_str());
  EXPECT_EQ(out[0], '\0') << "a name longer than the array gives the empty string";
  KRT_FullName(out, sizeof out, ("/" + too_long).c_str());
  EXPECT_EQ(out[0], '\0');
}
