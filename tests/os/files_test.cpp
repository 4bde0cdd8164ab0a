// Files over buffered streams (xosFiles, xosFileIO) on the real file system:
// every open mode observed through what the stream lets one do, the error
// mappings, transfers, positions, sizes and lengths, the standard streams.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "interrupter.h"
#include "krt_os.h"
#include "os_util.h"

namespace {

// Handles are stdio streams, as the standard-stream test confirms by comparing them with stdin,
// stdout and stderr.
FILE *F(KRT_File f) { return static_cast<FILE *>(f); }

// Joins the two 32-bit halves: high 1 and low 5 give 4294967301, and all bits set give -1.
int64_t value(const KRT_INT64 &v) { return int64_t((uint64_t(v.high) << 32) | v.low); }

// Splits into halves with the low one first in the braces: -7 gives low 0xFFFFFFF9 and high
// 0xFFFFFFFF, which value turns back into -7.
KRT_INT64 int64(int64_t v) { return {uint32_t(uint64_t(v)), uint32_t(uint64_t(v) >> 32)}; }

class Files : public ::testing::Test {
 protected:
  TempDir dir;
  std::string path(const char *name) const { return dir / name; }
};

// Streams on a pipe whose every wait the partner interrupts.
class Interrupted : public ::testing::Test {
 protected:
  Interrupter partner;
  int ends[2] = {-1, -1};
  // Both ends belong to the test; fed and drained wrap one of them in a stream and hand both to
  // the partner.
  void SetUp() override { ASSERT_EQ(pipe(ends), 0); }

  // The read end, fed the pieces one at a time.
  KRT_File fed(const std::vector<std::string> &pieces) {
    FILE *f = fdopen(ends[0], "r");
    partner.feed(ends[1], ends[0], pieces);
    return f;
  }
  // The write end, drained by the partner.
  KRT_File drained() {
    FILE *f = fdopen(ends[1], "w");
    partner.drain(ends[0], ends[1]);
    return f;
  }
};

const std::vector<std::string> kPieces = {"one ", "two ", "three ", "four"};
// The four pieces together: 4 + 4 + 6 + 4 bytes.
constexpr uint32_t kPiecesLength = 18;
constexpr uint32_t kDrainedLength = 300000;  // several times what a pipe holds

}  // namespace

TEST(FilesFlags, PublishedValues) {
  EXPECT_EQ(KRT_fAccessRead, 1u);
  EXPECT_EQ(KRT_fAccessWrite, 2u);
  EXPECT_EQ(KRT_fModeNew, 4u);
  EXPECT_EQ(KRT_fModeText, 8u);
  EXPECT_EQ(KRT_fModeRaw, 16u);
  EXPECT_TRUE(KRT_IsMixAllowed());
}

// Every combination of New, Read, Write, Text (and Raw beside Text), on an
// existing file and a missing one: whether it opens, whether the old data
// survives, whether the handle reads and writes.
TEST_F(Files, EveryOpenModeRowThroughBehaviour) {
  // 0 to 31 covers every mix of the five flag bits; Text and Raw change nothing checked here, so
  // each behaviour appears four times.
  for (uint32_t flags = 0; flags < 32; flags++) {
    const bool is_new = flags & 4, read = flags & 1, write = flags & 2;
    for (bool exists : {true, false}) {
      SCOPED_TRACE("flags " + std::to_string(flags) + (exists ? " existing" : " missing"));
      const std::string p = path("mode");
      remove(p.c_str());
      if (exists) write_file(p, "hello");
      // A sentinel handle shows whether a failed open wrote to it.
      KRT_File f = reinterpret_cast<KRT_File>(0x1234);
      const int32_t r = KRT_fOpen(&f, p.c_str(), flags);
      // Without New, a missing file is not created, whatever the access bits.
      if (!exists && !is_new) {
        EXPECT_EQ(r, 7);
        EXPECT_EQ(f, reinterpret_cast<KRT_File>(0x1234)) << "the handle is written only on success";
        continue;
      }
      ASSERT_EQ(r, 0);
      const std::string before = exists && !is_new ? "hello" : "";
      EXPECT_EQ(read_file(p), before) << "without New nothing is truncated; with New the file is empty";

      char buf[8] = {};
      uint32_t count = 99;
      const int32_t rr = KRT_fRead(f, buf, 2, &count);
      // Without New every handle reads, even with flags 0 or Write alone; with New only the Read
      // bit allows it. Flags 2 on the existing file reads "he".
      const bool can_read = is_new ? read : true;
      if (can_read) {
        EXPECT_EQ(rr, 0);
        EXPECT_EQ(std::string(buf, count), before.substr(0, 2));
      } else {
        EXPECT_EQ(rr, EBADF);
        EXPECT_EQ(count, 0u);
      }
      KRT_INT64 at = int64(0);
      ASSERT_EQ(KRT_fSeek(f, &at, 0), 0);
      // A write error may show at the write or only at the flush, since the stream buffers, so the
      // two results are checked together.
      const int32_t wr = KRT_fWrite(f, "XY", 2, &count);
      const int32_t fl = KRT_fFlush(f);
      // With New every handle writes; without it only the Write bit allows it. Flags 2 on the
      // existing file turns hello into XYllo.
      const bool can_write = is_new ? true : write;
      if (can_write) {
        EXPECT_EQ(wr | fl, 0);
        EXPECT_EQ(read_file(p), "XY" + (before.size() > 2 ? before.substr(2) : ""));
      } else {
        EXPECT_NE(wr | fl, 0);
        EXPECT_EQ(read_file(p), before);
      }
      EXPECT_EQ(KRT_fClose(&f), 0);
    }
  }
}

TEST_F(Files, OpenErrorsMapToOpenResults) {
  KRT_File f = nullptr;
  EXPECT_EQ(KRT_fOpen(&f, path("missing").c_str(), KRT_fAccessRead), 7);
  EXPECT_EQ(KRT_fOpen(&f, dir.path().c_str(), KRT_fAccessWrite), 9) << "EISDIR";
  // Asking for New does not make a directory writable: still 9.
  EXPECT_EQ(KRT_fOpen(&f, dir.path().c_str(), KRT_fModeNew | KRT_fAccessWrite), 9);
  write_file(path("plain"), "x");
  EXPECT_EQ(KRT_fOpen(&f, (path("plain") + "/below").c_str(), 0), 14) << "ENOTDIR";
  const std::string too_long(PATH_MAX + 10, 'a');
  EXPECT_EQ(KRT_fOpen(&f, too_long.c_str(), KRT_fModeNew), 14) << "ENAMETOOLONG";
  // None of the failed opens wrote the handle.
  EXPECT_EQ(f, nullptr);

  // EACCES, met by a user without privileges.
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  write_file(path("locked"), "x");
  // Mode 0600 gives other users no access to the file, and 0755 on the directory lets them reach
  // it but not add names, so both opens below fail with 5.
  ASSERT_EQ(chmod(path("locked").c_str(), 0600), 0);
  const std::string locked = path("locked");
  EXPECT_EQ(as_unprivileged([&] {
              KRT_File g = nullptr;
              return KRT_fOpen(&g, locked.c_str(), KRT_fAccessRead);
            }),
            5);
  EXPECT_EQ(as_unprivileged([&] {
              KRT_File g = nullptr;
              return KRT_fOpen(&g, (dir.path() + "/new").c_str(), KRT_fModeNew);
            }),
            5) << "no room for a new name in a directory of another user";
}

// Running out of descriptors gives 3; the limit is lowered for the test
// only.
TEST_F(Files, RunningOutOfDescriptorsGivesTooManyOpen) {
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  struct rlimit low = saved;
  // 64 descriptors run out well before the 100 tries; the loop stops at the first failing open.
  low.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  write_file(path("many"), "x");
  std::vector<KRT_File> open;
  int32_t r = 0;
  for (int i = 0; i < 100 && r == 0; i++) {
    KRT_File f = nullptr;
    r = KRT_fOpen(&f, path("many").c_str(), KRT_fAccessRead);
    if (r == 0) open.push_back(f);
  }
  // Every handle is closed and the limit restored before the check, so a failure leaves neither
  // behind.
  for (KRT_File &f : open) KRT_fClose(&f);
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(r, 3);
}

TEST_F(Files, FullDeviceErrorIsPassedThrough) {
  KRT_File f = nullptr;
  ASSERT_EQ(KRT_fOpen(&f, "/dev/full", KRT_fAccessWrite), 0);
  uint32_t count = 0;
  // The three bytes only reach the buffer, so the device's ENOSPC first shows at the flush.
  EXPECT_EQ(KRT_fWrite(f, "abc", 3, &count), 0) << "buffered";
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(KRT_fFlush(f), ENOSPC);
  KRT_fClose(&f);
}

TEST_F(Files, TextAndRawTogetherOpenInTextMode) {
  write_file(path("t"), "text");
  KRT_File f = nullptr;
  // With both Text and Raw set the file still opens and reads its bytes.
  ASSERT_EQ(KRT_fOpen(&f, path("t").c_str(), KRT_fModeText | KRT_fModeRaw | KRT_fAccessRead), 0);
  char buf[8];
  uint32_t count = 0;
  EXPECT_EQ(KRT_fRead(f, buf, sizeof buf, &count), 0);
  EXPECT_EQ(std::string(buf, count), "text");
  KRT_fClose(&f);
}

TEST_F(Files, ShortReadAtEndIsSuccess) {
  write_file(path("r"), std::string(50, 'a'));
  KRT_File f = nullptr;
  ASSERT_EQ(KRT_fOpen(&f, path("r").c_str(), 0), 0) << "no flag at all reads in binary mode";
  char buf[100];
  uint32_t count = 0;
  ASSERT_EQ(KRT_fRead(f, buf, 10, &count), 0);
  EXPECT_EQ(count, 10u);
  // Asking for 100 with 40 left gives 40 and success; at the end a further read still succeeds,
  // with count 0.
  EXPECT_EQ(KRT_fRead(f, buf, 100, &count), 0);
  EXPECT_EQ(count, 40u);
  EXPECT_EQ(KRT_fRead(f, buf, 100, &count), 0);
  EXPECT_EQ(count, 0u);
  KRT_fClose(&f);
}

TEST_F(Files, SeekTellSizeAndLength) {
  write_file(path("s"), std::string(100, 'b'));
  KRT_File f = nullptr;
  ASSERT_EQ(KRT_fOpen(&f, path("s").c_str(), KRT_fAccessRead | KRT_fAccessWrite), 0);
  KRT_INT64 at = int64(10);
  ASSERT_EQ(KRT_fSeek(f, &at, 0), 0);
  EXPECT_EQ(value(at), 10);
  // -7 as a starting value shows that KRT_fSize wrote its output.
  KRT_INT64 size = int64(-7);
  EXPECT_EQ(KRT_fSize(f, &size), 0);
  EXPECT_EQ(value(size), 100);
  KRT_INT64 now = int64(-7);
  EXPECT_EQ(KRT_fTell(f, &now), 0);
  EXPECT_EQ(value(now), 10) << "the size leaves the position where it was";

  // 2^31, 2^40 and -2^40 all lie outside 0 to 2^31-1: each gives 1, leaves the target as passed
  // and the position at 10.
  for (int64_t target : {int64_t(2147483648), int64_t(1) << 40, -(int64_t(1) << 40)}) {
    KRT_INT64 far = int64(target);
    EXPECT_EQ(KRT_fSeek(f, &far, 0), 1) << target;
    EXPECT_EQ(value(far), target) << "the target is left as it was";
    EXPECT_EQ(KRT_fTell(f, &now), 0);
    EXPECT_EQ(value(now), 10);
  }
  KRT_INT64 negative = int64(-1);
  // Unlike -2^40, a position of -1 gives EINVAL rather than 1.
  EXPECT_EQ(KRT_fSeek(f, &negative, 0), EINVAL);

  KRT_INT64 beyond = int64(150);
  ASSERT_EQ(KRT_fSeek(f, &beyond, 0), 0);
  // Past the end, setting the length grows the file to the position, with the 50 new bytes reading
  // as NUL.
  EXPECT_EQ(KRT_fChSize(f), 0);
  EXPECT_EQ(read_file(path("s")), std::string(100, 'b') + std::string(50, '\0'));
  EXPECT_EQ(KRT_fTell(f, &now), 0);
  EXPECT_EQ(value(now), 150);

  uint32_t count = 0;
  KRT_INT64 start = int64(0);
  ASSERT_EQ(KRT_fSeek(f, &start, 0), 0);
  ASSERT_EQ(KRT_fWrite(f, "zz", 2, &count), 0);
  EXPECT_EQ(KRT_fChSize(f), 0) << "buffered data is written before the length is set";
  EXPECT_EQ(read_file(path("s")), "zz");
  ASSERT_EQ(KRT_fSeek(f, &start, 0), 0);
  EXPECT_EQ(KRT_fChSize(f), 0);
  EXPECT_EQ(read_file(path("s")), "");
  EXPECT_EQ(KRT_fClose(&f), 0);
}

TEST_F(Files, CloseGivesMinusOneNotAnErrorNumber) {
  KRT_File f = nullptr;
  ASSERT_EQ(KRT_fOpen(&f, path("c").c_str(), KRT_fModeNew | KRT_fAccessWrite), 0);
  uint32_t count = 0;
  KRT_fWrite(f, "pending", 7, &count);
  // Closing the descriptor under the stream makes the flush inside KRT_fClose fail.
  close(fileno(F(f)));  // the buffered data can no longer be written
  KRT_File kept = f;
  // The result is -1 rather than an error number such as EBADF.
  EXPECT_EQ(KRT_fClose(&f), -1);
  EXPECT_EQ(f, kept) << "the handle variable is not cleared";
}

TEST_F(Files, StandardStreams) {
  KRT_File f = nullptr;
  EXPECT_EQ(KRT_fGetStd(&f, 0), 0);
  EXPECT_EQ(F(f), stdin);
  EXPECT_EQ(KRT_fGetStd(&f, 1), 0);
  EXPECT_EQ(F(f), stdout);
  // Besides 0 and 1, the selector 7 gives stderr.
  EXPECT_EQ(KRT_fGetStd(&f, 7), 0);
  EXPECT_EQ(F(f), stderr);

  KRT_File out = nullptr;
  ASSERT_EQ(KRT_fOpen(&out, path("std").c_str(), KRT_fModeNew | KRT_fAccessWrite), 0);
  // Pending error output is pushed out before descriptor 2 is copied, so none of it can land in
  // the file.
  fflush(stderr);
  const int saved = dup(2);
  fputs("before ", stderr);  // unbuffered: reaches the old descriptor
  // Full buffering keeps "still before " in the stream when KRT_fSetStd moves descriptor 2 to the
  // file; the file's content shows that this text does not follow the descriptor.
  setvbuf(stderr, nullptr, _IOFBF, 256);
  fputs("still before ", stderr);  // buffered when the descriptor changes
  // The result 2 is the descriptor that now refers to the file, as the "after" text reaching it
  // shows.
  EXPECT_EQ(KRT_fSetStd(out, 2), 2);
  fputs("after", stderr);
  fflush(stderr);
  // Descriptor 2 and unbuffered stderr are put back for the rest of the run.
  dup2(saved, 2);
  close(saved);
  setvbuf(stderr, nullptr, _IONBF, 0);
  EXPECT_EQ(read_file(path("std")), "after") << "output written before the change stays where it went";
  KRT_fClose(&out);
}

TEST_F(Files, FileTypes) {
  write_file(path("reg"), "x");
  KRT_File f = nullptr;
  ASSERT_EQ(KRT_fOpen(&f, path("reg").c_str(), 0), 0);
  EXPECT_EQ(KRT_fGetFileType(f), 0);
  KRT_fClose(&f);
  ASSERT_EQ(KRT_fOpen(&f, "/dev/null", 0), 0);
  // The device /dev/null gives 1, where the regular file gave 0.
  EXPECT_EQ(KRT_fGetFileType(f), 1);
  KRT_fClose(&f);
  ASSERT_EQ(KRT_fOpen(&f, dir.path().c_str(), 0), 0) << "a directory opens as a stream for reading";
  EXPECT_EQ(KRT_fGetFileType(f), 3);
  KRT_fClose(&f);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  FILE *p = fdopen(fds[0], "r");
  // A stream from fdopen on a pipe is passed directly, since the handles are stdio streams.
  EXPECT_EQ(KRT_fGetFileType(p), 2);
  fclose(p);
  close(fds[1]);
}

TEST_F(Files, EveryByteValueInAName) {
  std::string name;
  // Every byte from 1 to 255 except the separator '/', giving a 254-byte name; NUL cannot occur in
  // a name.
  for (int c = 1; c < 256; c++)
    if (c != '/') name += char(c);
  const std::string p = dir / name;
  KRT_File f = nullptr;
  ASSERT_EQ(KRT_fOpen(&f, p.c_str(), KRT_fModeNew | KRT_fAccessWrite), 0);
  uint32_t count = 0;
  EXPECT_EQ(KRT_fWrite(f, "ok", 2, &count), 0);
  EXPECT_EQ(KRT_fClose(&f), 0);
  EXPECT_EQ(read_file(p), "ok");
}

// xosFileIO: three fixed ways to open, whole-block transfers.
TEST_F(Files, SimpleFileLayer) {
  KRT_File f = reinterpret_cast<KRT_File>(0x1234);
  // Both fail on a missing file and, like KRT_fOpen, leave the sentinel handle as it was.
  EXPECT_FALSE(KRT_FileOpenRead(&f, path("none").c_str()));
  EXPECT_FALSE(KRT_FileOpenRW(&f, path("none").c_str())) << "reading and writing needs the file";
  EXPECT_EQ(f, reinterpret_cast<KRT_File>(0x1234));

  ASSERT_TRUE(KRT_FileOpenWrite(&f, path("w").c_str())) << "a missing file is created";
  int32_t n = 5;
  EXPECT_TRUE(KRT_FileWrite(f, "hello", &n));
  EXPECT_TRUE(KRT_FileClose(f));
  ASSERT_TRUE(KRT_FileOpenWrite(&f, path("w").c_str()));
  EXPECT_TRUE(KRT_FileClose(f));
  EXPECT_EQ(read_file(path("w")), "") << "an existing file is emptied";

  write_file(path("rw"), "abcdef");
  ASSERT_TRUE(KRT_FileOpenRW(&f, path("rw").c_str()));
  int32_t pos = 2;
  // Seeking from the start to 2 and writing 2 bytes replaces c and d; the file stays 6 bytes long.
  EXPECT_TRUE(KRT_FileSeek(f, &pos, 0));
  n = 2;
  EXPECT_TRUE(KRT_FileWrite(f, "XY", &n));
  EXPECT_TRUE(KRT_FileClose(f));
  EXPECT_EQ(read_file(path("rw")), "abXYef") << "nothing truncated";

  write_file(path("r"), "12345");
  ASSERT_TRUE(KRT_FileOpenRead(&f, path("r").c_str()));
  char buf[16] = {};
  n = 0;
  // A zero-length read succeeds and reads nothing.
  EXPECT_TRUE(KRT_FileRead(f, buf, &n));
  n = -1;
  EXPECT_FALSE(KRT_FileRead(f, buf, &n)) << "a negative length reads nothing";
  // The same negative length fails a write too.
  EXPECT_FALSE(KRT_FileWrite(f, buf, &n));
  n = 10;
  // The simple read succeeds only for the whole block: 10 asked for with 5 left gives false,
  // though the 5 bytes still reach buf.
  EXPECT_FALSE(KRT_FileRead(f, buf, &n)) << "only 5 bytes left";
  EXPECT_EQ(std::string(buf), "12345");
  pos = -1;
  // A negative position fails the seek.
  EXPECT_FALSE(KRT_FileSeek(f, &pos, 0));
  EXPECT_TRUE(KRT_FileClose(f));
}

// Sparse files at and past the 32-bit limits (2 GiB, 3 GiB, past 4 GiB):
// they open every way, read and write at the start, and report their true
// size and position; seeking reaches 0 to 2^31-1 from the start, and the
// length is set only where KRT_ChSize can take the position. A position
// beyond 2^31-1 is made with the platform's own 64-bit call on the handle,
// as a program may do.
TEST_F(Files, FilesPast2GiBWorkWithinThePositionLimit) {
  constexpr int64_t GiB = int64_t(1) << 30;
  // 3 GiB plus 5, a position past 2^31-1 that KRT_fSeek cannot reach, so it is set below through
  // fseeko64.
  constexpr int64_t far = 3 * GiB + 5;
  // 2 GiB is one past the signed 32-bit range, 3 GiB lies between the two 32-bit limits, and 4 GiB
  // + 4096 is past the unsigned range.
  for (const int64_t length : {2 * GiB, 3 * GiB, 4 * GiB + 4096}) {
    // Flags 0 can only read, as the open-mode test shows, while Read|Write can also write and set
    // the length.
    for (const uint32_t flags : {0u, KRT_fAccessRead | KRT_fAccessWrite}) {
      SCOPED_TRACE("length " + std::to_string(length) + " flags " + std::to_string(flags));
      const std::string p = path("large");
      ASSERT_TRUE(make_sparse(p, length, "head"));
      KRT_File f = nullptr;
      ASSERT_EQ(KRT_fOpen(&f, p.c_str(), flags), 0);
      EXPECT_EQ(KRT_fGetFileType(f), 0);
      char buf[8] = {};
      uint32_t count = 0;
      EXPECT_EQ(KRT_fRead(f, buf, 4, &count), 0);
      EXPECT_EQ(std::string(buf, count), "head");
      KRT_INT64 at = int64(-7), size = int64(-7);
      EXPECT_EQ(KRT_fSize(f, &size), 0);
      EXPECT_EQ(value(size), length);
      EXPECT_EQ(KRT_fTell(f, &at), 0);
      EXPECT_EQ(value(at), 4);

      at = int64(INT32_MAX);
      // 2^31-1 is the largest position KRT_fSeek accepts; one more gives 1 and leaves the stream
      // where it was.
      EXPECT_EQ(KRT_fSeek(f, &at, 0), 0);
      EXPECT_EQ(value(at), INT32_MAX);
      at = int64(int64_t(INT32_MAX) + 1);
      EXPECT_EQ(KRT_fSeek(f, &at, 0), 1);
      EXPECT_EQ(KRT_fTell(f, &at), 0);
      EXPECT_EQ(value(at), INT32_MAX) << "the stream is left alone";
      at = int64(0);
      // Seeking from the end (origin 2) with offset 0 returns the length itself as the position,
      // even past 4 GiB.
      EXPECT_EQ(KRT_fSeek(f, &at, 2), 0);
      EXPECT_EQ(value(at), length) << "from the end: the true position";

      ASSERT_EQ(fseeko64(F(f), far, SEEK_SET), 0);
      EXPECT_EQ(KRT_fTell(f, &at), 0);
      EXPECT_EQ(value(at), far);
      EXPECT_EQ(KRT_fSize(f, &size), 0);
      EXPECT_EQ(value(size), length);
      EXPECT_EQ(KRT_fTell(f, &at), 0);
      EXPECT_EQ(value(at), far) << "the size leaves the position where it was";
      // far is 3221225477, above 2^31-1, so the length is refused with EOVERFLOW and the file
      // keeps its size and position.
      EXPECT_EQ(KRT_fChSize(f), EOVERFLOW) << "a length KRT_ChSize cannot take";
      EXPECT_EQ(stored_length(p), length) << "never cut at a wrapped length";
      EXPECT_EQ(KRT_fTell(f, &at), 0);
      EXPECT_EQ(value(at), far);

      at = int64(0);
      ASSERT_EQ(KRT_fSeek(f, &at, 0), 0);
      const int32_t w = KRT_fWrite(f, "HEAD", 4, &count);
      const int32_t fl = KRT_fFlush(f);
      // Only the read-write handle writes; with flags 0 the write or the flush fails and the head
      // stays lowercase.
      if (flags != 0) {
        EXPECT_EQ(w | fl, 0);
        at = int64(INT32_MAX);
        ASSERT_EQ(KRT_fSeek(f, &at, 0), 0);
        EXPECT_EQ(KRT_fChSize(f), 0) << "within the limit the length is set";
        EXPECT_EQ(stored_length(p), INT32_MAX);
      }
      EXPECT_EQ(KRT_fClose(&f), 0);
      EXPECT_EQ(read_file_head(p, 4), flags != 0 ? "HEAD" : "head");
    }
  }
}

// The simple layer opens the same files and reads, writes and seeks within
// its 32-bit positions.
TEST_F(Files, SimpleLayerOnAFilePast4GiB) {
  const std::string p = path("large");
  // 2^32 + 10 bytes, past what an unsigned 32-bit position could count.
  const int64_t length = (int64_t(1) << 32) + 10;
  ASSERT_TRUE(make_sparse(p, length, "head"));
  KRT_File f = nullptr;
  ASSERT_TRUE(KRT_FileOpenRead(&f, p.c_str()));
  char buf[4];
  int32_t n = 4;
  EXPECT_TRUE(KRT_FileRead(f, buf, &n));
  EXPECT_EQ(std::string(buf, 4), "head");
  int32_t pos = INT32_MAX;
  // The largest 32-bit position is reachable even though the file is far longer.
  EXPECT_TRUE(KRT_FileSeek(f, &pos, 0));
  EXPECT_TRUE(KRT_FileClose(f));
  ASSERT_TRUE(KRT_FileOpenRW(&f, p.c_str()));
  pos = 1;
  EXPECT_TRUE(KRT_FileSeek(f, &pos, 0));
  n = 2;
  EXPECT_TRUE(KRT_FileWrite(f, "EA", &n));
  EXPECT_TRUE(KRT_FileClose(f));
  EXPECT_EQ(read_file_head(p, 4), "hEAd");
  EXPECT_EQ(stored_length(p), length) << "nothing truncated";
  // Opening for writing truncates even a file past 4 GiB to 0.
  ASSERT_TRUE(KRT_FileOpenWrite(&f, p.c_str()));
  EXPECT_TRUE(KRT_FileClose(f));
  EXPECT_EQ(stored_length(p), 0) << "writing empties it";
}

// A signal whose handler was installed without SA_RESTART interrupts every
// transfer that waits on the pipe: reading goes on where it stopped, to the
// end of the file, and what is written arrives once, in order.
TEST_F(Interrupted, ReadGoesOnToTheEnd) {
  KRT_File f = fed(kPieces);
  char buf[100] = {};
  uint32_t count = 0;
  // The four pieces arrive separately and each wait is interrupted, yet one call collects all 18
  // bytes because reading goes on to the end of the file.
  EXPECT_EQ(KRT_fRead(f, buf, sizeof buf, &count), 0);
  EXPECT_EQ(std::string(buf, count), "one two three four");
  // After the end of the file has been reached, a further read succeeds with count 0.
  EXPECT_EQ(KRT_fRead(f, buf, sizeof buf, &count), 0);
  EXPECT_EQ(count, 0u);
  // An empty report is expected from the partner for the fed pipe.
  EXPECT_EQ(partner.finish(), "");
  KRT_fClose(&f);
}

TEST_F(Interrupted, SimpleReadGetsTheWholeBlock) {
  KRT_File f = fed(kPieces);
  char buf[kPiecesLength] = {};
  const int32_t length = kPiecesLength;
  // The block is exactly 18 bytes, so true means every piece arrived despite the interrupted
  // waits.
  EXPECT_TRUE(KRT_FileRead(f, buf, &length));
  EXPECT_EQ(std::string(buf, length), "one two three four");
  EXPECT_EQ(partner.finish(), "");
  KRT_FileClose(f);
}

TEST_F(Interrupted, WriteAndCloseLoseNothing) {
  KRT_File f = drained();
  const std::string data = pattern(kDrainedLength);
  uint32_t count = 0;
  // 300000 bytes far exceed what the pipe holds, so the write waits on the draining partner many
  // times and must resume after each interruption.
  EXPECT_EQ(KRT_fWrite(f, data.data(), kDrainedLength, &count), 0);
  EXPECT_EQ(count, kDrainedLength);
  // Closing flushes what is still buffered; the partner's report then confirms that all 300000
  // bytes arrived as sent.
  EXPECT_EQ(KRT_fClose(&f), 0);
  EXPECT_EQ(partner.finish(), "300000 bytes as sent");
}

TEST_F(Interrupted, SimpleWriteAndCloseLoseNothing) {
  KRT_File f = drained();
  const std::string data = pattern(kDrainedLength);
  const int32_t length = kDrainedLength;
  EXPECT_TRUE(KRT_FileWrite(f, data.data(), &length));
  EXPECT_TRUE(KRT_FileClose(f));
  EXPECT_EQ(partner.finish(), "300000 bytes as sent");
}

TEST_F(Interrupted, FlushesLoseNothing) {
  KRT_File f = drained();
  const std::string data = pattern(kDrainedLength);
  constexpr uint32_t kPiece = 1000;
  int failures = 0;
  // 300 pieces of 1000 bytes, each flushed at once, so every flush meets the interruptions.
  for (uint32_t at = 0; at < kDrainedLength; at += kPiece) {
    uint32_t count = 0;
    // A failure is a nonzero result or a short count; any one of the 600 calls would raise the
    // total.
    failures += KRT_fWrite(f, data.data() + at, kPiece, &count) != 0 || count != kPiece;
    failures += KRT_fFlush(f) != 0;
  }
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(KRT_fClose(&f), 0);
  EXPECT_EQ(partner.finish(), "300000 bytes as sent");
}
