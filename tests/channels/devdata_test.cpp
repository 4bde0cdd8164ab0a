// File channels through the ISO path: files of the file layer, channels of
// the file device from IOLink, device data from xDevData, and every transfer
// through IOChan. Reading and writing, look-ahead, the blocks of text
// writes, device errors of the file layer, forbidding and modes, names and
// positions, and what program end does with channels left open.
#include <gtest/gtest.h>

#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <sys/resource.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "channel_util.h"
#include "child.h"
#include "interrupter.h"
#include "invariant_report.h"
#include "os/os_util.h"

namespace {

constexpr uint8_t kRead = xDevData_read, kWrite = xDevData_write, kText = xDevData_text,
                  kRaw = xDevData_raw;
const uint32_t kNewRW = KRT_fModeNew | KRT_fAccessRead | KRT_fAccessWrite;


class Channels : public ::testing::Test {
 protected:
  TempDir dir;
  Channel c;
  std::string path(const char *name = "file") const { return dir / name; }

  // A channel on a file holding data, opened for reading with flags.
  void reader(const std::string &data, uint8_t flags = kRead | kText) {
    write_file(path(), data);
    ASSERT_EQ(open_channel(c, path(), KRT_fAccessRead, flags), 0);
  }
  void writer(uint8_t flags = kWrite | kText) { ASSERT_EQ(open_channel(c, path(), kNewRW, flags), 0); }
  void TearDown() override { close_channel(c); }

  // One TextRead of at most max characters: the text, the count's agreement
  // and the read result.
  std::string text_read(uint32_t max, IOConsts_ReadResults *res) {
    char buf[64] = {};
    uint32_t count = 999;
    IOChan_TextRead(c.cid, buf, max, &count);
    *res = IOChan_ReadResult(c.cid);
    return std::string(buf, count);
  }
};

}  // namespace

// a, b, LF, c: the line, the line end left to read, the line after Skip,
// then the end of input.
TEST_F(Channels, TextReadStopsAtTheLineEndAndAtTheEnd) {
  reader("ab\nc");
  IOConsts_ReadResults res;
  EXPECT_EQ(text_read(10, &res), "ab");
  EXPECT_EQ(res, IOConsts_allRight);
  EXPECT_EQ(text_read(10, &res), "");
  EXPECT_EQ(res, IOConsts_endOfLine);
  EXPECT_EQ(text_read(10, &res), "") << "the line end is never taken by TextRead";
  EXPECT_EQ(res, IOConsts_endOfLine);
  IOChan_Skip(c.cid);
  EXPECT_EQ(IOChan_ReadResult(c.cid), IOConsts_allRight);
  EXPECT_EQ(text_read(10, &res), "c");
  EXPECT_EQ(res, IOConsts_allRight);
  EXPECT_EQ(text_read(10, &res), "");
  EXPECT_EQ(res, IOConsts_endOfInput);
}

TEST_F(Channels, TextReadStopsAtTheMaximumAndTakesZeroAsAllRight) {
  reader("abcdef\n");
  IOConsts_ReadResults res;
  IOChan_SetReadResult(c.cid, IOConsts_notKnown);
  EXPECT_EQ(text_read(0, &res), "");
  EXPECT_EQ(res, IOConsts_allRight);
  EXPECT_EQ(text_read(4, &res), "abcd");
  EXPECT_EQ(res, IOConsts_allRight);
  EXPECT_EQ(text_read(4, &res), "ef");
  EXPECT_EQ(res, IOConsts_allRight);
}

TEST_F(Channels, LookLeavesTheCharacterToBeReadAgain) {
  reader("\nx");
  char ch = 0;
  IOConsts_ReadResults res = 0;
  IOChan_Look(c.cid, &ch, &res);
  EXPECT_EQ(ch, '\n');
  EXPECT_EQ(res, IOConsts_endOfLine);
  EXPECT_EQ(IOChan_ReadResult(c.cid), IOConsts_endOfLine);
  IOChan_SkipLook(c.cid, &ch, &res);
  EXPECT_EQ(ch, 'x');
  EXPECT_EQ(res, IOConsts_allRight);
  IOChan_Look(c.cid, &ch, &res);
  EXPECT_EQ(ch, 'x');
  IOChan_Skip(c.cid);
  ch = '?';
  IOChan_Look(c.cid, &ch, &res);
  EXPECT_EQ(res, IOConsts_endOfInput);
  EXPECT_EQ(ch, '?');
  const Raised r = run([&] { IOChan_Skip(c.cid); });
  EXPECT_TRUE(r.raised);
  EXPECT_EQ(r.number, IOChan_skipAtEnd);
  EXPECT_EQ(r.message, "");
}

TEST_F(Channels, LookThenFlushLosesTheLookedAtCharacter) {
  reader("xyz");
  char ch;
  IOConsts_ReadResults res;
  IOChan_Look(c.cid, &ch, &res);
  ASSERT_EQ(ch, 'x');
  IOChan_Flush(c.cid);
  EXPECT_EQ(text_read(10, &res), "yz");
}

TEST_F(Channels, LookThenSetPosToTheStartSeesTheFirstCharacterAgain) {
  RndFile_BEGIN();
  reader("pqr");
  char ch;
  IOConsts_ReadResults res;
  IOChan_Skip(c.cid);
  IOChan_Look(c.cid, &ch, &res);
  ASSERT_EQ(ch, 'q');
  EXPECT_EQ(value(RndFile_CurrentPos(c.cid)), 2) << "the looked-at character counts as read";
  RndFile_SetPos(c.cid, RndFile_StartPos(c.cid));
  IOChan_Look(c.cid, &ch, &res);
  EXPECT_EQ(ch, 'p');
  EXPECT_EQ(text_read(10, &res), "pqr");
  EXPECT_EQ(value(RndFile_EndPos(c.cid)), 3);
}

TEST_F(Channels, RawReadTakesTheLookAheadFirstWhenTextAndRawAreMixed) {
  reader("mixed", kRead | kText | kRaw);
  char ch;
  IOConsts_ReadResults res;
  IOChan_Look(c.cid, &ch, &res);
  char buf[16] = {};
  uint32_t count = 0;
  IOChan_RawRead(c.cid, buf, sizeof buf, &count);
  EXPECT_EQ(std::string(buf, count), "mixed");
  EXPECT_EQ(IOChan_ReadResult(c.cid), IOConsts_allRight);
  IOChan_RawRead(c.cid, buf, sizeof buf, &count);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(IOChan_ReadResult(c.cid), IOConsts_endOfInput);
  IOChan_SetReadResult(c.cid, IOConsts_wrongFormat);
  count = 7;
  IOChan_RawRead(c.cid, buf, 0, &count);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(IOChan_ReadResult(c.cid), IOConsts_wrongFormat) << "a read of nothing leaves the result";
}

// A text of lines of 0 to 300 characters, larger than a stream's buffer,
// read by TextRead with a maximum from 1 to 300 each time, skipping each
// line end and now and then looking at the next character first, against a
// model that follows the text by position.
TEST_F(Channels, TextReadAgreesWithAModelOverManyLines) {
  std::mt19937 rng(5);
  std::string data;
  while (data.size() < 40000) {
    for (uint32_t n = rng() % 301; n > 0; n--) data += char(' ' + rng() % 95);
    data += '\n';
  }
  data += "last line without a line end";
  reader(data);
  size_t at = 0;  // the model's position
  for (int step = 0;; step++) {
    ASSERT_LT(step, 100000);
    if (rng() % 8 == 0) {  // Look leaves a character held back
      char ch = 0;
      IOConsts_ReadResults res;
      IOChan_Look(c.cid, &ch, &res);
      ASSERT_EQ(res, at == data.size() ? IOConsts_endOfInput
                     : data[at] == '\n' ? IOConsts_endOfLine
                                        : IOConsts_allRight)
          << "at " << at;
      if (at < data.size()) {
        ASSERT_EQ(ch, data[at]) << "at " << at;
      }
    }
    const uint32_t max = 1 + rng() % 300;
    std::vector<char> buf(max);
    uint32_t count = 999;
    IOChan_TextRead(c.cid, buf.data(), max, &count);
    const IOConsts_ReadResults res = IOChan_ReadResult(c.cid);
    size_t end = at;
    while (end < data.size() && end - at < max && data[end] != '\n') end++;
    ASSERT_EQ(std::string(buf.data(), count), data.substr(at, end - at)) << "at " << at << ", max " << max;
    const IOConsts_ReadResults want = end > at ? IOConsts_allRight
                                      : at == data.size() ? IOConsts_endOfInput
                                                          : IOConsts_endOfLine;
    ASSERT_EQ(res, want) << "at " << at << ", max " << max;
    at = end;
    if (res == IOConsts_endOfInput) break;
    if (res == IOConsts_endOfLine) {
      IOChan_Skip(c.cid);
      at++;
    }
  }
  EXPECT_EQ(at, data.size());
}

// Texts of 0 to 700 characters (so blocks of 256 and their remainders) and
// line ends in any order reach the file as they were written.
TEST_F(Channels, TextWritesAndLineEndsAgreeWithAModel) {
  writer();
  std::mt19937 rng(6);
  std::string text;
  for (int i = 0; i < 700; i++) text += char(' ' + rng() % 95);
  std::string want;
  for (int step = 0; step < 3000; step++) {
    if (rng() % 3 == 0) {
      IOChan_WriteLn(c.cid);
      want += '\n';
    } else {
      const uint32_t from = rng() % 700, length = rng() % (701 - from);
      IOChan_TextWrite(c.cid, text.data() + from, length);
      want += text.substr(from, length);
    }
  }
  IOChan_Flush(c.cid);
  EXPECT_EQ(read_file(path()), want);
}

TEST_F(Channels, WrittenTextAndLinesReachTheFile) {
  writer(kWrite | kText | kRaw);
  IOChan_TextWrite(c.cid, "one", 3);
  IOChan_WriteLn(c.cid);
  IOChan_RawWrite(c.cid, "two\0", 4);
  IOChan_Flush(c.cid);
  EXPECT_EQ(read_file(path()), std::string("one\ntwo\0", 8));
}

namespace {

std::vector<uint32_t> writes;  // lengths passed to the file layer
xDevData_TransferProc file_write;

int32_t counting_write(xDevData_DevData d, void *buffer, uint32_t length, uint32_t *count) {
  writes.push_back(length);
  return file_write(d, buffer, length, count);
}

}  // namespace

// Text goes to the file layer in blocks of 256 characters.
TEST_F(Channels, TextWritesGoOutInBlocksOf256) {
  writer();
  xDevData_DevData d = xDevData_GetDevData(c.table);
  file_write = d->lowWrite;
  d->lowWrite = counting_write;
  std::string text;
  for (int i = 0; i < 600; i++) text += char('a' + i % 26);
  const struct {
    uint32_t length;
    std::vector<uint32_t> blocks;
  } cases[] = {{600, {256, 256, 88}}, {256, {256}}, {257, {256, 1}}, {1, {1}}, {512, {256, 256}}};
  std::string all;
  for (const auto &k : cases) {
    writes.clear();
    IOChan_TextWrite(c.cid, text.data(), k.length);
    EXPECT_EQ(writes, k.blocks) << k.length << " characters";
    all += text.substr(0, k.length);
  }
  IOChan_Flush(c.cid);
  EXPECT_EQ(read_file(path()), all);
}

TEST(DeviceErrors, MessageIsTheNumberInHexadecimalWithH) {
  TempDir dir;
  Channel c;
  ASSERT_EQ(open_channel(c, dir / "f", kNewRW, kWrite | kText), 0);
  const struct {
    int32_t error;
    const char *text;
  } cases[] = {{2, "00000002H"}, {13, "0000000DH"}, {0, "00000000H"}, {-1, "FFFFFFFFH"},
               {0x7ABCDEF0, "7ABCDEF0H"}};
  for (const auto &k : cases) {
    int32_t e = k.error;
    Raised r = run([&] { xDevData_HardError(c.table, &e); });
    EXPECT_EQ(r.number, IOChan_hardDeviceError);
    EXPECT_EQ(r.message, k.text);
    EXPECT_EQ(IOChan_DeviceError(c.cid), k.error);
    r = run([&] { xDevData_SoftError(c.table, &e); });
    EXPECT_EQ(r.number, IOChan_softDeviceError);
    EXPECT_EQ(r.message, k.text);
  }
  close_channel(c);
}

// ---- Errors of the file layer ----

TEST_F(Channels, WritingThroughAReadOnlyStreamIsAHardError) {
  write_file(path(), "old");
  ASSERT_EQ(open_channel(c, path(), KRT_fAccessRead, kWrite | kText | kRead), 0);
  const Raised r = run([&] { IOChan_TextWrite(c.cid, "new", 3); });
  EXPECT_EQ(r.number, IOChan_hardDeviceError);
  EXPECT_EQ(r.message, "00000009H");  // EBADF
  EXPECT_EQ(IOChan_DeviceError(c.cid), EBADF);
  EXPECT_EQ(read_file(path()), "old");
}

TEST_F(Channels, ReadingAClosedDescriptorIsAHardErrorButLookSaysEnd) {
  reader("data");
  close(fileno(static_cast<FILE *>(c.file)));
  char ch;
  IOConsts_ReadResults res = 0;
  IOChan_Look(c.cid, &ch, &res);
  EXPECT_EQ(res, IOConsts_endOfInput) << "Look never raises";
  uint32_t count = 99;
  char buf[8];
  const Raised r = run([&] { IOChan_TextRead(c.cid, buf, sizeof buf, &count); });
  EXPECT_EQ(r.number, IOChan_hardDeviceError);
  EXPECT_EQ(r.message, "00000009H");
  EXPECT_EQ(count, 0u);
}

TEST_F(Channels, AFullDeviceIsAHardErrorWhenTheDataGoesOut) {
  ASSERT_EQ(open_channel(c, "/dev/full", KRT_fModeNew | KRT_fAccessWrite, kWrite | kText), 0);
  IOChan_TextWrite(c.cid, "buffered", 8);
  Raised r = run([&] { IOChan_Flush(c.cid); });
  EXPECT_EQ(r.number, IOChan_hardDeviceError);
  EXPECT_EQ(r.message, "0000001CH");  // ENOSPC
  const std::string big(64 * 1024, 'x');
  r = run([&] { IOChan_TextWrite(c.cid, big.data(), uint32_t(big.size())); });
  EXPECT_EQ(r.number, IOChan_hardDeviceError);
  EXPECT_EQ(r.message, "0000001CH");
}

// A file that may not grow past 1000 bytes: what was written before the
// failing write stays in the file.
TEST_F(Channels, AFailedWriteKeepsWhatWasWrittenBefore) {
  writer();
  const std::string first(600, 'a'), more(2000, 'b');
  IOChan_TextWrite(c.cid, first.data(), uint32_t(first.size()));
  IOChan_WriteLn(c.cid);
  IOChan_Flush(c.cid);
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit limited = old;
  limited.rlim_cur = 1000;
  void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  Raised r = run([&] {
    IOChan_TextWrite(c.cid, more.data(), uint32_t(more.size()));
    IOChan_Flush(c.cid);
  });
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, old_handler);
  EXPECT_EQ(r.number, IOChan_hardDeviceError);
  EXPECT_EQ(r.message, "0000001BH");  // EFBIG
  const std::string data = read_file(path());
  EXPECT_EQ(data.substr(0, 601), first + "\n");
  EXPECT_LE(data.size(), 1000u);
}

// ---- Signals that interrupt a waiting transfer ----

namespace {

// A channel on one end of a pipe whose every wait the partner interrupts
// with a signal whose handler was installed without SA_RESTART.
class InterruptedChannel : public ::testing::Test {
 protected:
  Interrupter partner;
  Channel c;
  int ends[2] = {-1, -1};
  void SetUp() override { ASSERT_EQ(pipe(ends), 0); }
  void TearDown() override { close_channel(c); }

  // The channel reads the read end, which the partner feeds piece by piece.
  void fed(const std::vector<std::string> &pieces, uint8_t flags) {
    ASSERT_EQ(open_channel(c, "/dev/fd/" + std::to_string(ends[0]), KRT_fAccessRead, flags), 0);
    close(ends[0]);
    partner.feed(ends[1], fileno(static_cast<FILE *>(c.file)), pieces);
  }
  // The channel writes the write end, which the partner drains.
  void drained() {
    ASSERT_EQ(open_channel(c, "/dev/fd/" + std::to_string(ends[1]), KRT_fModeNew | KRT_fAccessWrite,
                           kWrite | kText),
              0);
    close(ends[1]);
    partner.drain(ends[0], fileno(static_cast<FILE *>(c.file)));
  }

  // One step of reading: what it gave and its read result, or what it raised.
  template <class Body>
  std::string step(const char *name, Body body, char *text, const uint32_t *count) {
    const Raised r = run(body);
    if (r.raised) return std::string(name) + " raised " + std::to_string(r.number) + " " + r.message + "\n";
    return std::string(name) + " [" + std::string(text, *count) + "] " +
           std::to_string(IOChan_ReadResult(c.cid)) + "\n";
  }
};

}  // namespace

// Look, TextRead, Skip and RawRead wait for every piece and go on after the
// signal: the same characters and results as on a file.
TEST_F(InterruptedChannel, ReadingGoesOnAfterTheSignal) {
  fed({"al", "pha\nbe", "ta", "\n", "gam", "ma"}, kRead | kText);
  static char ch, text[16];
  static uint32_t one = 1, count;
  static IOConsts_ReadResults res;
  const IOChan_ChanId cid = c.cid;
  std::string log;
  log += step("Look", [=] { IOChan_Look(cid, &ch, &res); }, &ch, &one);
  log += step("TextRead", [=] { IOChan_TextRead(cid, text, sizeof text, &count); }, text, &count);
  log += step("TextRead", [=] { IOChan_TextRead(cid, text, sizeof text, &count); }, text, &count);
  log += step("Skip", [=] { IOChan_Skip(cid); }, text, &(count = 0));
  log += step("TextRead", [=] { IOChan_TextRead(cid, text, sizeof text, &count); }, text, &count);
  log += step("SkipLook", [=] { IOChan_SkipLook(cid, &ch, &res); }, &ch, &one);
  log += step("TextRead", [=] { IOChan_TextRead(cid, text, 3, &count); }, text, &count);
  log += step("TextRead", [=] { IOChan_TextRead(cid, text, sizeof text, &count); }, text, &count);
  log += step("TextRead", [=] { IOChan_TextRead(cid, text, sizeof text, &count); }, text, &count);
  EXPECT_EQ(log,
            "Look [a] 1\n"
            "TextRead [alpha] 1\n"
            "TextRead [] 4\n"
            "Skip [] 1\n"
            "TextRead [beta] 1\n"
            "SkipLook [g] 1\n"
            "TextRead [gam] 1\n"
            "TextRead [ma] 1\n"
            "TextRead [] 5\n");
  EXPECT_EQ(partner.finish(), "");
}

TEST_F(InterruptedChannel, RawReadGoesOnAfterTheSignal) {
  fed({"one ", "two ", "three ", "four"}, kRead | kRaw);
  static char text[32];
  static uint32_t count;
  const IOChan_ChanId cid = c.cid;
  std::string log;
  log += step("RawRead", [=] { IOChan_RawRead(cid, text, sizeof text, &count); }, text, &count);
  log += step("RawRead", [=] { IOChan_RawRead(cid, text, sizeof text, &count); }, text, &count);
  EXPECT_EQ(log, "RawRead [one two three four] 1\nRawRead [] 5\n");
  EXPECT_EQ(partner.finish(), "");
}

// TextWrite and WriteLn to a pipe that fills up: every character arrives
// once, in order.
TEST_F(InterruptedChannel, WritingLosesNothing) {
  drained();
  static const std::string data = pattern(300000);
  const IOChan_ChanId cid = c.cid;
  const Raised r = run([=] {
    size_t at = 0;
    while (at < data.size()) {
      const size_t lf = data.find('\n', at);
      const size_t end = lf == std::string::npos ? data.size() : lf;
      IOChan_TextWrite(cid, data.data() + at, uint32_t(end - at));
      if (lf == std::string::npos) break;
      IOChan_WriteLn(cid);
      at = lf + 1;
    }
    IOChan_Flush(cid);
  });
  EXPECT_FALSE(r.raised) << r.number << " " << r.message;
  close_channel(c);
  EXPECT_EQ(partner.finish(), "300000 bytes as sent");
}

// ---- Slots, forbidding and modes ----

namespace {

// Which of the eight transfers raise notAvailable on the channel.
std::string forbidden(IOChan_ChanId cid) {
  static char ch, buf[4];
  static IOConsts_ReadResults res;
  static uint32_t n;
  std::string out;
  auto check = [&](char tag, auto body) {
    const Raised r = run(body);
    if (r.raised && r.number == IOChan_notAvailable && r.message.empty()) out += tag;
  };
  check('L', [=] { IOChan_Look(cid, &ch, &res); });
  check('S', [=] { IOChan_Skip(cid); });
  check('K', [=] { IOChan_SkipLook(cid, &ch, &res); });
  check('N', [=] { IOChan_WriteLn(cid); });
  check('t', [=] { IOChan_TextRead(cid, buf, sizeof buf, &n); });
  check('T', [=] { IOChan_TextWrite(cid, "w", 1); });
  check('r', [=] { IOChan_RawRead(cid, buf, sizeof buf, &n); });
  check('R', [=] { IOChan_RawWrite(cid, "w", 1); });
  return out;
}

}  // namespace

TEST_F(Channels, OnlyTheSlotsOfTheFlagsAreFilled) {
  const struct {
    uint8_t flags;
    const char *forbidden;
  } cases[] = {{kRead | kText, "NTrR"}, {kRead | kRaw, "LSKNtTR"}, {kWrite | kText, "LSKtrR"},
               {kWrite | kRaw, "LSKNtTr"}, {kRead | kWrite | kText | kRaw, ""}};
  for (const auto &k : cases) {
    SCOPED_TRACE(int(k.flags));
    Channel ch;
    write_file(path(), "x\ny\n");
    ASSERT_EQ(open_channel(ch, path(), KRT_fAccessRead | KRT_fAccessWrite, k.flags), 0);
    EXPECT_EQ(IOChan_CurrentFlags(ch.cid) & 0xFF, k.flags);
    EXPECT_EQ(forbidden(ch.cid), k.forbidden);
    xDevData_ForbidAll(ch.table);
    EXPECT_EQ(forbidden(ch.cid), "LSKNtTrR");
    IOChan_Flush(ch.cid);
    char name[256];
    IOChan_GetName(ch.cid, name, sizeof name);
    EXPECT_EQ(name, path()) << "get-name and flush stay";
    close_channel(ch);
  }
}

TEST_F(Channels, SetModeWorksOneDirectionAtATime) {
  write_file(path(), "in\n");
  ASSERT_EQ(open_channel(c, path(), KRT_fAccessRead | KRT_fAccessWrite, kRead | kWrite | kText), 0);
  xDevData_SetMode(c.table, 1);
  EXPECT_EQ(IOChan_CurrentFlags(c.cid) & 0xFF, uint32_t(kRead | kText));
  IOConsts_ReadResults res;
  EXPECT_EQ(text_read(10, &res), "in");
  EXPECT_EQ(forbidden(c.cid), "NTrR");  // the reads it tries take the rest
  xDevData_SetMode(c.table, 0);
  EXPECT_EQ(IOChan_CurrentFlags(c.cid) & 0xFF, uint32_t(kWrite | kText));
  RndFile_SetPos(c.cid, RndFile_EndPos(c.cid));
  IOChan_TextWrite(c.cid, "out", 3);
  IOChan_Flush(c.cid);
  EXPECT_EQ(read_file(path()), "in\nout");
  EXPECT_EQ(forbidden(c.cid), "LSKtrR");

  Channel only_read;
  ASSERT_EQ(open_channel(only_read, path(), KRT_fAccessRead, kRead | kText), 0);
  xDevData_SetMode(only_read.table, 0);
  EXPECT_EQ(forbidden(only_read.cid), "LSKNtTrR") << "no write mode for a channel opened to read";
  EXPECT_EQ(IOChan_CurrentFlags(only_read.cid) & 0xFF, uint32_t(kText));
  close_channel(only_read);
}

// ---- Opening, names, closing ----

TEST_F(Channels, OpenRefusesAMissingNameAndKeepsTheTable) {
  xDevData_BEGIN();
  write_file(path(), "");
  KRT_File f;
  ASSERT_EQ(KRT_fOpen(&f, path().c_str(), KRT_fAccessRead), 0);
  IOLink_DeviceId did;
  xDevData_GetDID(&did);
  IOChan_ChanId cid;
  IOLink_MakeChan(did, &cid);
  IOLink_DeviceTablePtr t = IOLink_DeviceTablePtrValue(cid, did, 0, "", 0);
  uint8_t res = 99;
  xDevData_Open(t, f, nullptr, kRead | kText, 0, &res);
  EXPECT_EQ(res, ChanConsts_outOfChans);
  EXPECT_EQ(xDevData_GetDevData(t), nullptr);
  EXPECT_EQ(forbidden(cid), "LSKNtTrR");
  IOLink_UnMakeChan(did, &cid);
  EXPECT_EQ(cid, IOChan_InvalidChan());
  KRT_fClose(&f);
}

TEST_F(Channels, NamesAreCopiedAndCutToTheCallersArray) {
  void *name = nullptr;
  uint8_t res = 99;
  const char text[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};  // no NUL: the array ends it
  xDevData_MakeName(&name, text, sizeof text, &res);
  ASSERT_EQ(res, 0);
  EXPECT_EQ(static_cast<uint32_t *>(name)[1], 9u) << "the stored name ends with NUL";
  EXPECT_STREQ(*static_cast<char **>(name), "abcdefgh");
  xDevData_UnMakeName(&name);
  EXPECT_EQ(name, nullptr);

  reader("");
  char small[4] = {'?', '?', '?', '?'};
  IOChan_GetName(c.cid, small, sizeof small);
  EXPECT_EQ(std::string(small), path().substr(0, 3));
  IOChan_GetName(c.cid, small, 0);  // nothing to write into
}

TEST_F(Channels, CloseLeavesTheFileToItsOwnerAndTheChannelWithoutDevice) {
  writer();
  IOChan_TextWrite(c.cid, "before", 6);
  xDevData_Close(c.table);
  uint32_t count = 0;
  EXPECT_EQ(KRT_fWrite(c.file, " after", 6, &count), 0);
  EXPECT_EQ(KRT_fFlush(c.file), 0);
  EXPECT_EQ(read_file(path()), "before after");
  EXPECT_EQ(forbidden(c.cid), "LSKNtTrR");
  EXPECT_EQ(run([&] { RndFile_CurrentPos(c.cid); }).number, IOChan_notAvailable);
  IOChan_Flush(c.cid);
  char name[8] = "x";
  IOChan_GetName(c.cid, name, sizeof name);
  EXPECT_STREQ(name, "");
  xDevData_Close(c.table);  // a second close does nothing
}

// Records are opened and closed in every order; each channel keeps its own
// file and look-ahead.
TEST_F(Channels, ManyChannelsOpenAndCloseInAnyOrder) {
  Channel chans[5];
  for (int i = 0; i < 5; i++) {
    const std::string p = dir / ("f" + std::to_string(i));
    write_file(p, std::string(1, char('0' + i)) + "rest");
    ASSERT_EQ(open_channel(chans[i], p, KRT_fAccessRead, kRead | kText), 0);
    char ch;
    IOConsts_ReadResults res;
    IOChan_Look(chans[i].cid, &ch, &res);
  }
  for (int i : {2, 0, 4, 1, 3}) {
    char buf[8] = {};
    uint32_t n = 0;
    IOChan_TextRead(chans[i].cid, buf, sizeof buf, &n);
    EXPECT_EQ(std::string(buf, n), std::string(1, char('0' + i)) + "rest");
    close_channel(chans[i]);
  }
}

// ---- Channels that are not what they are taken for ----

TEST(ChannelIds, NotAChannelAndTheInvalidChannel) {
  xDevData_BEGIN();
  char buf[4];
  uint32_t n;
  Raised r = run([&] { IOChan_TextRead(12345678, buf, sizeof buf, &n); });
  EXPECT_EQ(r.number, IOChan_notAChannel);
  r = run([&] { IOChan_TextRead(IOChan_InvalidChan(), buf, sizeof buf, &n); });
  EXPECT_EQ(r.number, IOChan_notAvailable);

  IOLink_DeviceId other, files;
  IOLink_AllocateDeviceId(&other);
  xDevData_GetDID(&files);
  EXPECT_NE(other, files);
  IOChan_ChanId cid;
  IOLink_MakeChan(other, &cid);
  r = run([&] { RndFile_BEGIN(); RndFile_CurrentPos(cid); });
  EXPECT_EQ(r.number, IOChan_wrongDevice);
  IOLink_UnMakeChan(other, &cid);
}

// Builds made for finding faults stop at a full look-ahead with the place
// and the invariant; release builds drop the character, as before.
TEST(Program, AFullLookAheadStopsFaultFindingBuilds) {
  ChildResult r = run_program("lookahead", {});
#if defined(NDEBUG)
  EXPECT_EQ(r.out, "not detected 8\n");
  EXPECT_EQ(r.status, 0);
#else
  expect_invariant_report(r, "channel", "d->aheadCount < xDevData_AHEAD_SIZE");
#endif
}

TEST(Program, ChannelsLeftOpenAreWrittenOutAtTheEnd) {
  TempDir dir;
  ChildResult r = run_program("unclosed", {dir / "end", "end"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(read_file(dir / "end"), "kept\n");
  r = run_program("unclosed", {dir / "raise", "raise"});
  EXPECT_EQ(r.status, KRT_ABORT_STATUS);
  EXPECT_EQ(r.out, "\n#RTS: unhandled exception #4: 0000001CH\n");
  EXPECT_EQ(read_file(dir / "raise"), "kept\n");
}
