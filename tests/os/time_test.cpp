// The clock and unpacked local times (xosTime), and the process and
// descriptor services (krtLib): duplicated streams, file length, starting
// programs and classifying open files.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <random>
#include <string>
#include <utility>

#include "capture.h"
#include "child.h"
#include "krt_os.h"
#include "os_util.h"

TEST(Time, UnpackInAZoneEastOfUtc) {
  Zone zone("UTC-1");
  KRT_DateTime t;
  // Every byte starts as 0xEE, so a field that KRT_UnpackTime fails to write shows up as a wrong
  // value rather than passing on a lucky zero.
  memset(&t, 0xEE, sizeof t);
  // In the POSIX TZ form "UTC-1" the sign is inverted, so the zone is one hour east: instant 0
  // unpacks to 01:00 local, and zone is -60, the minutes to add to local time to get UTC.
  KRT_UnpackTime(0, &t);
  EXPECT_EQ(ymdhms(t), "1970-01-01 01:00:00");
  EXPECT_EQ(t.fractions, 0u);
  EXPECT_EQ(t.zone, -60);
  EXPECT_FALSE(t.summerTimeFlag);
}

// The zone is the standard time's and the flag tells only that the zone has
// a summer-time rule, also for an instant in summer.
TEST(Time, ZoneAndFlagDescribeTheZoneNotTheInstant) {
  // Standard time one hour east, with summer time from the last Sunday of March to the last Sunday
  // of October at 03:00; on 2020-07-01 summer time is in force, so local time is UTC plus two
  // hours.
  Zone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  KRT_DateTime t;
  KRT_UnpackTime(1593604800, &t);  // 2020-07-01 12:00 UTC, summer time
  EXPECT_EQ(ymdhms(t), "2020-07-01 14:00:00");
  EXPECT_EQ(t.zone, -60);
  EXPECT_TRUE(t.summerTimeFlag);
  // The inner Zone is destroyed first, putting the CET rule back before the outer one restores the
  // original TZ; EST5 has no summer rule and lies 300 minutes west.
  Zone west("EST5");
  KRT_UnpackTime(1593604800, &t);
  EXPECT_EQ(t.zone, 300);
  EXPECT_FALSE(t.summerTimeFlag);
}

// Years from 1970 to 2038 map to themselves, earlier ones to the year 100
// later; checked against the platform's own breakdown.
TEST(Time, YearMappingOverTheWholeRange) {
  Zone zone("UTC0");
  std::mt19937 rng(5);
  std::uniform_int_distribution<int32_t> any(INT32_MIN, INT32_MAX);
  // The first seven iterations use these fixed instants, among them both ends of the 32-bit range
  // and the seconds on either side of the epoch; the rest are random.
  const int32_t fixed[] = {INT32_MIN, -1, 0, 1, INT32_MAX, -86400, 2085978496};
  for (int i = 0; i < 20000; i++) {
    const int32_t when = i < 7 ? fixed[i] : any(rng);
    const time_t tt = when;
    struct tm ref;
    // With TZ set to UTC0, local time equals UTC, so the platform's UTC breakdown serves as the
    // reference.
    gmtime_r(&tt, &ref);
    KRT_DateTime t;
    KRT_UnpackTime(when, &t);
    const uint32_t true_year = uint32_t(ref.tm_year + 1900);
    // For example a true year of 1901 must come out as 2001, and 1969 as 2069.
    ASSERT_EQ(t.year, true_year < 1970 ? true_year + 100 : true_year) << when;
    ASSERT_EQ(t.month, uint32_t(ref.tm_mon + 1));
    ASSERT_EQ(t.day, uint32_t(ref.tm_mday));
    // The time of day is compared as seconds since midnight, so one assertion covers hour, minute
    // and second.
    ASSERT_EQ(t.hour * 3600 + t.minute * 60 + t.second, uint32_t(ref.tm_hour * 3600 + ref.tm_min * 60 + ref.tm_sec));
  }
  KRT_DateTime t;
  // -86400 is 1969-12-31 00:00:00 UTC.
  KRT_UnpackTime(-86400, &t);
  EXPECT_EQ(ymdhms(t), "2069-12-31 00:00:00") << "a day before 1970 comes out 100 years later";
}

TEST(Time, NowToTheMicrosecond) {
  EXPECT_TRUE(KRT_CanGetTime());
  // Setting the clock is not supported, so KRT_SetTime below must leave the record untouched, byte
  // for byte.
  EXPECT_FALSE(KRT_CanSetTime());
  EXPECT_EQ(KRT_FracsPerSec(), 1000000u);
  KRT_DateTime a, b;
  KRT_GetTime(&a);
  const KRT_DateTime kept = a;
  KRT_SetTime(&a);
  EXPECT_EQ(memcmp(&a, &kept, sizeof a), 0);
  KRT_GetTime(&b);
  EXPECT_LT(a.fractions, 1000000u);
  EXPECT_LT(b.fractions, 1000000u);
  // KRT_TimeCompare returns the first field difference, so any value of 0 or more means b is not
  // before a.
  EXPECT_GE(KRT_TimeCompare(b, a), 0) << "time does not go back";
  const int32_t before = int32_t(time(nullptr));
  // KRT_Time is checked to lie between two readings of time() taken around it.
  const int32_t now = KRT_Time();
  EXPECT_GE(now, before);
  EXPECT_LE(now, int32_t(time(nullptr)));
}

TEST(Time, ClockInHundredths) {
  const clock_t c0 = clock();
  const int32_t k = KRT_Clock();
  const clock_t c1 = clock();
  // Dividing clock() by 10000 turns microseconds into hundredths; for example c0 = 1234567 gives
  // 123, which k must not fall below.
  EXPECT_GE(k, int32_t(c0 / 10000));
  EXPECT_LE(k, int32_t(c1 / 10000));
}

TEST(ProcessServices, DupAndDup2) {
  TempDir dir;
  FILE *f = fopen((dir / "d").c_str(), "w");
  ASSERT_NE(f, nullptr);
  // The copy has its own descriptor, which still shares the file position with f, so writes
  // through either one follow each other.
  KRT_File copy = KRT_FDup(f, "w");
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(fileno(static_cast<FILE *>(copy)), fileno(f));
  fputs("one ", f);
  // Without this flush, "one " would stay in f's buffer and could reach the file after "two".
  fflush(f);
  fputs("two", static_cast<FILE *>(copy));
  fclose(static_cast<FILE *>(copy));
  EXPECT_EQ(read_file(dir / "d"), "one two") << "both share one file position";
  EXPECT_EQ(KRT_FDup(f, "not a mode"), nullptr);

  FILE *g = fopen((dir / "g").c_str(), "w");
  KRT_File target = g;
  // KRT_FDup2 makes g's descriptor refer to f's file and returns that descriptor, so "three" goes
  // to d at the shared position, after "one two", while g's own file stays empty.
  EXPECT_EQ(KRT_FDup2(f, &target), fileno(g));
  fputs("three", g);
  fclose(g);
  EXPECT_EQ(read_file(dir / "d"), "one twothree");
  EXPECT_EQ(read_file(dir / "g"), "");
  fclose(f);
}

TEST(ProcessServices, ChSize) {
  TempDir dir;
  write_file(dir / "c", "abcdef");
  FILE *f = fopen((dir / "c").c_str(), "r+");
  EXPECT_EQ(KRT_ChSize(f, 3), 0);
  EXPECT_EQ(read_file(dir / "c"), "abc");
  // Growing the file pads it with zero bytes, from "abc" to "abc\0\0".
  EXPECT_EQ(KRT_ChSize(f, 5), 0);
  EXPECT_EQ(read_file(dir / "c"), std::string("abc\0\0", 5));
  EXPECT_EQ(KRT_ChSize(f, 0), 0);
  EXPECT_EQ(read_file(dir / "c"), "");
  EXPECT_EQ(KRT_ChSize(f, -1), -1);
  fclose(f);
  FILE *r = fopen((dir / "c").c_str(), "r");
  EXPECT_EQ(KRT_ChSize(r, 2), -1) << "read-only descriptor";
  fclose(r);
}

TEST(ProcessServices, SpawnWaitsAndReportsHowTheChildEnded) {
  if (programs_need_emulator()) GTEST_SKIP() << "child programs need the emulator";
  const std::string prog = program_path("show_args");
  char *exit3[] = {const_cast<char *>("show_args"), const_cast<char *>("exit"), const_cast<char *>("3"), nullptr};
  char *killed[] = {const_cast<char *>("show_args"), const_cast<char *>("kill"), nullptr};
  StdoutCapture out;
  // KRT_exec in mode 0 waits for the child and returns its exit code; KRT_spawnv reports a child
  // ended by a signal as 128 plus the signal number, 143 for SIGTERM.
  EXPECT_EQ(KRT_exec(prog.c_str(), exit3, 0), 3);
  EXPECT_EQ(KRT_spawnv(0, prog.c_str(), killed), 128 + SIGTERM);
  errno = 0;
  // The failing calls return -1 and leave the cause in errno; since they start no child, the
  // captured output holds only two lines.
  EXPECT_EQ(KRT_exec("/nonexistent/program", exit3, 0), -1);
  EXPECT_EQ(errno, ENOENT);
  errno = 0;
  EXPECT_EQ(KRT_spawnv(0, "/dev/null", exit3), -1) << "not executable";
  EXPECT_EQ(errno, EACCES);
  errno = 0;
  EXPECT_EQ(KRT_spawnv(1, prog.c_str(), exit3), -1) << "the only mode is 0";
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(out.finish(), "3 [exit] [3]\n2 [kill]\n");
}

// Overlay: the program is replaced; tried in a child of the test.
TEST(ProcessServices, ExecReplacesTheProgram) {
  if (programs_need_emulator()) GTEST_SKIP() << "child programs need the emulator";
  const std::string prog = program_path("show_args");
  char *args[] = {const_cast<char *>("show_args"), const_cast<char *>("exit"), const_cast<char *>("7"), nullptr};
  StdoutCapture out;
  // Buffered output is flushed before fork so that the parent and the child do not both write the
  // same pending text.
  fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    // Mode 1 replaces the child with show_args, so _exit(99) runs only if that replacement failed;
    // an exit status of 7 shows that show_args ran.
    KRT_exec(prog.c_str(), args, 1);
    _exit(99);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
  errno = 0;
  EXPECT_EQ(KRT_exec("/nonexistent/program", args, 1), -1) << "a failed overlay returns";
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(out.finish(), "3 [exit] [7]\n");
}

// Files have no text or binary modes here: whatever modes are set, the
// descriptor keeps its flags and mode, and what is written reads back
// byte for byte.
TEST(ProcessServices, FileModesHaveNoEffect) {
  FILE *f = tmpfile();
  ASSERT_NE(f, nullptr);
  struct Seen {
    int flags, fd_flags;
    mode_t mode;
  };
  auto seen = [](FILE *s) {
    struct stat st;
    EXPECT_EQ(fstat(fileno(s), &st), 0);
    // Records the status flags, the descriptor flags and the file type and permissions, which are
    // the things a text or binary mode could alter.
    return Seen{fcntl(fileno(s), F_GETFL), fcntl(fileno(s), F_GETFD), st.st_mode};
  };
  const Seen out = seen(stdout), file = seen(f);
  for (uint32_t modes : {0u, 1u, 2u, 0x8000u, 0xFFFFFFFFu}) {
    KRT_SetFileModes(f, modes);
    KRT_SetFileModes(stdout, modes);
  }
  for (const auto &[s, was] : {std::pair{stdout, out}, std::pair{f, file}}) {
    const Seen now = seen(s);
    EXPECT_EQ(now.flags, was.flags);
    EXPECT_EQ(now.fd_flags, was.fd_flags);
    EXPECT_EQ(now.mode, was.mode);
  }
  // The text holds CR LF, a lone LF, 0x1A and an embedded NUL, which are the bytes a text mode
  // would translate or stop at; sizeof also counts the final NUL.
  const char text[] = "line\r\nline\n\x1a\0end";
  ASSERT_EQ(fwrite(text, 1, sizeof text, f), sizeof text);
  rewind(f);
  // One byte larger than the text, so a read that returns exactly sizeof text shows that nothing
  // was added.
  char back[sizeof text + 1] = {};
  EXPECT_EQ(fread(back, 1, sizeof back, f), sizeof text);
  EXPECT_EQ(memcmp(back, text, sizeof text), 0);
  fclose(f);
}

// The clock past 2038 (answered by the program itself): the calendar time
// stays at 2147483647 and the unpacked time is the true one.
TEST(Time, ClockPast2038) {
  // Each case runs late_clock in a child with its clock fixed at the given second; with UTC-1,
  // local time is one hour ahead, so 2147483647 shows as 04:14:07.
  Zone zone("UTC-1");
  const struct {
    const char *now, *out;
  } cases[] = {
      {"1000000000", "1000000000 2001-09-09 02:46:40.123456 zone -60\n"},
      {"2147483647", "2147483647 2038-01-19 04:14:07.123456 zone -60\n"},
      {"2147483648", "2147483647 2038-01-19 04:14:08.123456 zone -60\n"},
      {"2208992461", "2147483647 2040-01-01 02:01:01.123456 zone -60\n"},
      {"7258118400", "2147483647 2200-01-01 01:00:00.123456 zone -60\n"},
  };
  for (const auto &k : cases) {
    const ChildResult r = run_program("late_clock", {k.now});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, k.out);
  }
}
