// Channel truncation (XIOChan) and file positions (xFilePos, RndFile).
#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <string>

#include "channel_util.h"
#include "os/os_util.h"

namespace {

// Each test gets a fresh temporary folder holding the ten-character file "0123456789" and a text
// channel opened on it for both reading and writing; TearDown closes that channel after the test.
class Truncate : public ::testing::Test {
 protected:
  TempDir dir;
  Channel c;
  std::string path() const { return dir / "file"; }
  void SetUp() override {
    XIOChan_BEGIN();
    xFilePos_BEGIN();
    // Known contents let each test predict the file after a cut: a cut at position 4, for example,
    // leaves "0123".
    write_file(path(), "0123456789");
    // An ASSERT inside SetUp stops the test before its body runs when the channel cannot be
    // opened.
    ASSERT_EQ(open_channel(c, path(), KRT_fAccessRead | KRT_fAccessWrite,
                           xDevData_read | xDevData_write | xDevData_text),
              0);
  }
  void TearDown() override { close_channel(c); }
};

}  // namespace

// Truncating at the end position keeps all ten bytes. Truncating at position 0 empties the file,
// and the channel's end position then reads 0.
TEST_F(Truncate, AtTheStartEmptiesAtTheEndKeepsEverything) {
  RndFile_SetPos(c.cid, RndFile_EndPos(c.cid));
  XIOChan_Truncate(c.cid);
  EXPECT_EQ(read_file(path()), "0123456789");
  RndFile_SetPos(c.cid, xFilePos_CardToPos(0));
  XIOChan_Truncate(c.cid);
  EXPECT_EQ(read_file(path()), "");
  EXPECT_EQ(value(RndFile_EndPos(c.cid)), 0);
}

// After a cut at 4 the current position stays 4, so the next write lands directly after "0123".
TEST_F(Truncate, TheChannelGoesOnAtTheNewEnd) {
  RndFile_SetPos(c.cid, xFilePos_CardToPos(4));
  XIOChan_Truncate(c.cid);
  EXPECT_EQ(value(RndFile_CurrentPos(c.cid)), 4);
  IOChan_TextWrite(c.cid, "ab", 2);
  IOChan_Flush(c.cid);
  EXPECT_EQ(read_file(path()), "0123ab");
}

// Reading three characters and then looking at the fourth puts '3' in look-ahead. The expected
// "0123" shows the cut is taken after the looked-at character, so a second Look meets end of
// input.
TEST_F(Truncate, AfterLookKeepsTheLookedAtCharacter) {
  char buf[8];
  uint32_t n;
  IOChan_TextRead(c.cid, buf, 3, &n);
  char ch;
  IOConsts_ReadResults res;
  IOChan_Look(c.cid, &ch, &res);
  ASSERT_EQ(ch, '3');
  XIOChan_Truncate(c.cid);
  EXPECT_EQ(read_file(path()), "0123");
  IOChan_Look(c.cid, &ch, &res);
  EXPECT_EQ(res, IOConsts_endOfInput);
}

// Twelve characters are buffered, the position moves back to 5 and "X" is written there. The
// expected "abcdeX" shows the buffered text reached the file before the cut at position 6.
TEST_F(Truncate, WrittenButUnflushedDataIsWrittenOutFirst) {
  IOChan_TextWrite(c.cid, "abcdefghijkl", 12);
  RndFile_SetPos(c.cid, xFilePos_CardToPos(5));
  IOChan_TextWrite(c.cid, "X", 1);
  XIOChan_Truncate(c.cid);
  EXPECT_EQ(read_file(path()), "abcdeX");
}

// A channel made for a newly allocated device id is not one of the file device's channels.
// Truncate refuses it with notAvailable and names itself in the message.
TEST_F(Truncate, AChannelOfAnotherDeviceIsRefused) {
  IOLink_DeviceId other;
  IOLink_AllocateDeviceId(&other);
  IOChan_ChanId cid;
  IOLink_MakeChan(other, &cid);
  const Raised r = run([&] { XIOChan_Truncate(cid); });
  EXPECT_EQ(r.number, IOChan_notAvailable);
  EXPECT_EQ(r.message, "XIOChan.Truncate");
  IOLink_UnMakeChan(other, &cid);
}

// 2^31 is one past the largest position SetPos accepts here. The failure is a soft error recorded
// as device error 1, and the position stays at 0.
TEST_F(Truncate, APositionBeyond32BitsIsASoftError) {
  const Raised r = run([&] { RndFile_SetPos(c.cid, pos(int64_t(1) << 31)); });
  EXPECT_EQ(r.number, IOChan_softDeviceError);
  EXPECT_EQ(r.message, "00000001H");
  EXPECT_EQ(IOChan_DeviceError(c.cid), 1);
  EXPECT_EQ(value(RndFile_CurrentPos(c.cid)), 0) << "the stream is left alone";
}

// A second channel, opened read-only on the same file, cannot change the file's length. Its
// message is eight hex digits followed by H, and the file keeps all ten bytes.
TEST_F(Truncate, ALengthChangeThatFailsIsASoftError) {
  Channel ro;
  ASSERT_EQ(open_channel(ro, path(), KRT_fAccessRead, xDevData_read | xDevData_text), 0);
  const Raised r = run([&] { XIOChan_Truncate(ro.cid); });
  EXPECT_EQ(r.number, IOChan_softDeviceError);
  EXPECT_EQ(r.message.size(), 9u);
  EXPECT_EQ(r.message.back(), 'H');
  EXPECT_EQ(read_file(path()), "0123456789");
  close_channel(ro);
}

// Each case pairs a 64-bit position with whether it fits a signed and an unsigned 32-bit value.
// For example, 2147483648 fits only the unsigned one and -1 fits only the signed one.
TEST(FilePos, Conversions) {
  xFilePos_BEGIN();
  const struct {
    int64_t position;
    bool fits_int, fits_card;
  } cases[] = {{-1, true, false},          {0, true, true},
               {2147483647, true, true},   {2147483648, false, true},
               {-2147483648LL, true, false}, {4294967295LL, false, true},
               {4294967296LL, false, false}, {-2147483649LL, false, false}};
  for (const auto &k : cases) {
    SCOPED_TRACE(k.position);
    // Both start at 7, so the checks below show that a value is stored even when a conversion
    // returns false.
    int32_t i = 7;
    uint32_t u = 7;
    EXPECT_EQ(xFilePos_PosToInt(&i, pos(k.position)), k.fits_int);
    EXPECT_EQ(xFilePos_PosToCard(&u, pos(k.position)), k.fits_card);
    // For 4294967296 the low word is 0, so u and i both become 0; for -1, u becomes 4294967295.
    EXPECT_EQ(u, uint32_t(uint64_t(k.position))) << "the low word is stored also when it does not fit";
    EXPECT_EQ(i, int32_t(uint32_t(uint64_t(k.position))));
  }
  EXPECT_EQ(value(xFilePos_IntToPos(-5)), -5);
  // Negative values are sign-extended, so -5 gets a high word of all ones.
  EXPECT_EQ(xFilePos_IntToPos(-5).high, 0xFFFFFFFFu);
  EXPECT_EQ(value(xFilePos_CardToPos(4000000000u)), 4000000000LL);
  EXPECT_EQ(value(xFilePos_IntToPos(2147483647)), 2147483647);
}

// A pipe has no position: asking for one is a soft error (ESPIPE), while
// reading through the channel works.
TEST(Positions, AChannelOverAPipeHasNoPosition) {
  // The read end of a pipe holding "piped\n" is wrapped in a FILE with fdopen and handed straight
  // to the device, without KRT_fOpen.
  xDevData_BEGIN();
  RndFile_BEGIN();
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], "piped\n", 6), 6);
  close(fds[1]);
  Channel c;
  c.file = fdopen(fds[0], "r");
  IOLink_DeviceId did;
  xDevData_GetDID(&did);
  IOLink_MakeChan(did, &c.cid);
  c.table = IOLink_DeviceTablePtrValue(c.cid, did, 0, "", 0);
  void *name;
  uint8_t res;
  xDevData_MakeName(&name, "pipe", 5, &res);
  xDevData_Open(c.table, c.file, name, xDevData_read | xDevData_text, 2, &res);
  ASSERT_EQ(res, 0);
  // CurrentPos and EndPos both need a position from the pipe, which has none, so each raises a
  // soft error while reading still works.
  Raised r = run([&] { RndFile_CurrentPos(c.cid); });
  EXPECT_EQ(r.number, IOChan_softDeviceError);
  EXPECT_EQ(r.message, "0000001DH");
  r = run([&] { RndFile_EndPos(c.cid); });
  EXPECT_EQ(r.number, IOChan_softDeviceError);
  char buf[8] = {};
  uint32_t n = 0;
  IOChan_TextRead(c.cid, buf, sizeof buf, &n);
  // The line end is not part of the text read, so five characters come back.
  EXPECT_EQ(std::string(buf, n), "piped");
  close_channel(c);
}

// A channel on a file past 4 GiB: read at the start, its length and a
// position beyond 32 bits (made with the platform's own call on the handle,
// as a program may) reported at their true value; truncation there, which
// KRT_ChSize cannot take, is a soft error (EOVERFLOW) that leaves the
// length; within 0 to 2^31-1 positions are set and the file is cut.
TEST(Positions, AChannelOnAFilePast4GiB) {
  XIOChan_BEGIN();
  xFilePos_BEGIN();
  TempDir dir;
  const std::string p = dir / "large";
  // The file is 2^32+10 bytes long. far is 3*2^30 = 3221225472, which is past 2^31-1 but below
  // 2^32.
  const int64_t length = (int64_t(1) << 32) + 10, far = int64_t(3) << 30;
  ASSERT_TRUE(make_sparse(p, length, "head\n"));
  Channel c;
  ASSERT_EQ(open_channel(c, p, KRT_fAccessRead | KRT_fAccessWrite,
                         xDevData_read | xDevData_write | xDevData_text),
            0);
  char buf[8] = {};
  uint32_t n = 0;
  IOChan_TextRead(c.cid, buf, sizeof buf, &n);
  EXPECT_EQ(std::string(buf, n), "head");
  EXPECT_EQ(value(RndFile_EndPos(c.cid)), length);
  // The seek goes around the channel, straight on its FILE, so the channel must report a position
  // it did not set itself.
  ASSERT_EQ(fseeko64(static_cast<FILE *>(c.file), far, SEEK_SET), 0);
  EXPECT_EQ(value(RndFile_CurrentPos(c.cid)), far);
  // Cutting at 3*2^30 fails with EOVERFLOW, and the stored length stays at 2^32+10.
  Raised r = run([&] { XIOChan_Truncate(c.cid); });
  EXPECT_EQ(r.number, IOChan_softDeviceError);
  EXPECT_EQ(r.message, "0000004BH");
  EXPECT_EQ(stored_length(p), length);

  // INT32_MAX+1 is refused by SetPos, while INT32_MAX itself is set. Cutting there leaves exactly
  // 2147483647 bytes, which EndPos then reports.
  r = run([&] { RndFile_SetPos(c.cid, pos(int64_t(INT32_MAX) + 1)); });
  EXPECT_EQ(r.message, "00000001H");
  RndFile_SetPos(c.cid, pos(INT32_MAX));
  EXPECT_EQ(value(RndFile_CurrentPos(c.cid)), INT32_MAX);
  XIOChan_Truncate(c.cid);
  EXPECT_EQ(stored_length(p), INT32_MAX);
  EXPECT_EQ(value(RndFile_EndPos(c.cid)), INT32_MAX);
  close_channel(c);
}
