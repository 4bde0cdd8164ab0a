// Environment variables and the program name (xosEnv), running programs and
// commands (xosExec, ProgExec). The child prints the vector it was given.
#include <gtest/gtest.h>

#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "capture.h"
#include "krt_os.h"
#include "krt_rts.h"
#include "os_util.h"

TEST(Environment, Variables) {
  // Ten bytes, for the copies below into arrays of 10, 20 and 3; an empty variable and an unset
  // one both report length 0.
  setenv("KRT_TEST_TEN", "0123456789", 1);
  setenv("KRT_TEST_EMPTY", "", 1);
  unsetenv("KRT_TEST_UNSET");
  EXPECT_EQ(KRT_EnvStringLength("KRT_TEST_TEN"), 10u);
  EXPECT_EQ(KRT_EnvStringLength("KRT_TEST_EMPTY"), 0u);
  EXPECT_EQ(KRT_EnvStringLength("KRT_TEST_UNSET"), 0u);

  char ten[11];
  // The '#' fill shows what was written: with room for exactly 10, no terminator is added and
  // element 10 stays '#'.
  memset(ten, '#', sizeof ten);
  KRT_EnvString("KRT_TEST_TEN", ten, 10);
  EXPECT_EQ(std::string(ten, 11), "0123456789#") << "a value as long as the array has no terminator";
  char twenty[20];
  memset(twenty, '#', sizeof twenty);
  KRT_EnvString("KRT_TEST_TEN", twenty, 20);
  EXPECT_EQ(std::string(twenty, 12), std::string("0123456789\0#", 12));
  char four[5] = "####";
  // Cut to 3 bytes, "012" gets no terminator; element 3 keeps its '#' and the literal's own NUL at
  // element 4 ends the string.
  KRT_EnvString("KRT_TEST_TEN", four, 3);
  EXPECT_EQ(std::string(four), "012#") << "cut to the array";
  char kept[4] = "abc";
  KRT_EnvString("KRT_TEST_UNSET", kept, sizeof kept);
  EXPECT_STREQ(kept, "abc") << "an unset variable leaves the array untouched";
  // Unlike an unset variable, an empty one writes its NUL at element 0.
  KRT_EnvString("KRT_TEST_EMPTY", kept, sizeof kept);
  EXPECT_STREQ(kept, "");
}

TEST(Environment, ProgramName) {
  ASSERT_GT(KRT_argc, 0);
  EXPECT_STREQ(KRT_GetProgramName(), KRT_argv[0]);
  const int32_t argc = KRT_argc;
  // With no arguments recorded the name is empty; the count is put back for the tests that follow.
  KRT_argc = 0;
  EXPECT_STREQ(KRT_GetProgramName(), "");
  KRT_argc = argc;
}

class Execution : public ::testing::Test {
 protected:
  void SetUp() override {
    if (programs_need_emulator()) GTEST_SKIP() << "child programs need the emulator";
  }
  // show_args prints its argument count, the program name included, then each further word in
  // brackets.
  const std::string prog = program_path("show_args");
};

TEST_F(Execution, SplitsInPlaceWithoutAShell) {
  char text[] = "  -a\t-b  c ";
  int32_t status = -1;
  StdoutCapture out;
  EXPECT_EQ(KRT_Execute(prog.c_str(), text, 0, &status), 0);
  EXPECT_EQ(status, 0);
  char empty[] = "";
  EXPECT_EQ(KRT_Execute(prog.c_str(), empty, 0, &status), 0);
  // No shell: quotes, $HOME, ; and * stay literal. Bytes up to the space separate, so 0x01 and
  // 0x1f split while 0x7f, 0x80 and 0xff stay inside a word: 6 words, printed count 7.
  char special[] = "'a b' $HOME;x \x01y\x1f\x7f\x80\xff *";
  EXPECT_EQ(KRT_Execute(prog.c_str(), special, 0, &status), 0);
  EXPECT_EQ(out.finish(),
            "4 [-a] [-b] [c]\n"
            "1\n"
            "7 ['a] [b'] [$HOME;x] [y] [\x7f\x80\xff] [*]\n");
  // Only the first separator after each word becomes NUL, in the caller's array: the tab at index
  // 4 and the spaces at 7 and 10 change, while the space at 8 does not.
  EXPECT_EQ(std::string(text, sizeof text), std::string("  -a\0-b\0 c\0", 12));
}

TEST_F(Execution, StatusAndFailureToStart) {
  char args[] = "exit 5";
  int32_t status = -1;
  StdoutCapture out;
  EXPECT_EQ(KRT_Execute(prog.c_str(), args, 0, &status), 0);
  EXPECT_EQ(status, 5);
  status = -1;
  char more[] = "x";
  // A failed start returns the error number, prints nothing and leaves status alone.
  EXPECT_EQ(KRT_Execute("/nonexistent/program", more, 0, &status), ENOENT);
  EXPECT_EQ(status, -1) << "untouched";
  EXPECT_EQ(out.finish(), "3 [exit] [5]\n");
}

// The vector holds 254 words: exactly that many run, one more runs nothing
// and fails with E2BIG (never a write past the vector).
TEST_F(Execution, WordLimit) {
  std::string words;
  for (int i = 0; i < KRT_EXEC_MAX_WORDS; i++) words += " w";
  // One more than the words, for the slot the program name takes.
  std::string expected = std::to_string(KRT_EXEC_MAX_WORDS + 1);
  for (int i = 0; i < KRT_EXEC_MAX_WORDS; i++) expected += " [w]";
  int32_t status = -1;
  StdoutCapture out;
  std::string fits = words;
  EXPECT_EQ(KRT_Execute(prog.c_str(), fits.data(), 0, &status), 0);
  // Every overflow, from 1 to 5000 extra words, fails alike and prints nothing, so only the
  // fitting call appears in the output.
  for (int extra : {1, 2, 5000}) {
    std::string too_many = words;
    for (int i = 0; i < extra; i++) too_many += " x";
    status = -1;
    EXPECT_EQ(KRT_Execute(prog.c_str(), too_many.data(), 0, &status), E2BIG) << extra;
    EXPECT_EQ(status, -1);
  }
  EXPECT_EQ(out.finish(), expected + "\n");
}

TEST_F(Execution, CommandThroughTheInterpreter) {
  int32_t status = -1;
  StdoutCapture out;
  EXPECT_EQ(KRT_Command("echo from the shell", &status), 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(KRT_Command("exit 3", &status), 0);
  // KRT_Command gives the exit code in the second byte, so exit 3 gives 768, where KRT_Execute
  // gave 5 for exit 5.
  EXPECT_EQ(status, 3 << 8) << "an undecoded wait status";
  EXPECT_EQ(out.finish(), "from the shell\n");
}

TEST_F(Execution, ProgExecProtectsTheCallersTexts) {
  ProgExec_BEGIN();
  // A second call, so a repeated initialisation must be accepted.
  ProgExec_BEGIN();
  char program[256] = {};
  memcpy(program, prog.data(), prog.size());
  char args[32] = "exit  4 more";
  const std::string kept(args, sizeof args);
  int32_t code = -1;
  StdoutCapture out;
  EXPECT_TRUE(ProgExec_Execute(program, sizeof program, args, sizeof args, &code));
  EXPECT_EQ(code, 4);
  // Unlike KRT_Execute, which writes NULs into its text, this call leaves all 32 bytes as they
  // were.
  EXPECT_EQ(std::string(args, sizeof args), kept) << "the caller's arguments are unchanged";

  // Open arrays filled to the end, without a terminator.
  const std::string exact_prog = prog;
  char word[3] = {'a', 'b', 'c'};
  EXPECT_TRUE(ProgExec_Execute(exact_prog.data(), uint32_t(exact_prog.size()), word, 3, &code));
  EXPECT_EQ(code, 0);

  code = -1;
  // 21 is the path's 20 characters plus its NUL; a failed start gives false and leaves code alone.
  EXPECT_FALSE(ProgExec_Execute("/nonexistent/program", 21, args, sizeof args, &code));
  EXPECT_EQ(code, -1);
  char none[1] = {0};
  EXPECT_TRUE(ProgExec_Execute(program, sizeof program, none, 0, &code)) << "an empty array";

  code = -1;
  // A null array of length 0 runs the program with no words, like the empty one above: both print
  // 1.
  EXPECT_TRUE(ProgExec_Execute(program, sizeof program, nullptr, 0, &code)) << "no array at all";
  EXPECT_EQ(code, 0);
  code = -1;
  EXPECT_FALSE(ProgExec_Execute(nullptr, 0, args, sizeof args, &code)) << "the empty path";
  EXPECT_EQ(code, -1);

  char command[] = {'e', 'x', 'i', 't', ' ', '2'};  // no terminator
  EXPECT_TRUE(ProgExec_Command(command, sizeof command, &code));
  EXPECT_EQ(code, 2 << 8);
  // A null command of length 0 gives true, status 0 and no output.
  EXPECT_TRUE(ProgExec_Command(nullptr, 0, &code)) << "the empty command";
  EXPECT_EQ(code, 0);
  EXPECT_EQ(out.finish(), "4 [exit] [4] [more]\n2 [abc]\n1\n1\n");
}

// A program that ignores SIGCHLD has its children reaped by the system: a
// child that ran still counts as run, once, with a status that says it is
// unknown, and one that cannot start still fails.
TEST_F(Execution, ChildrenReapedByTheSystemCountAsRun) {
  struct sigaction ignore, old;
  memset(&ignore, 0, sizeof ignore);
  ignore.sa_handler = SIG_IGN;
  // With SIGCHLD ignored the system reaps the children, so no exit status can be collected.
  sigaction(SIGCHLD, &ignore, &old);
  StdoutCapture out;
  char args[] = "exit 5";
  int32_t status = -1;
  const int32_t executed = KRT_Execute(prog.c_str(), args, 0, &status);
  char more[] = "exit 6";
  int32_t code = -1;
  const bool ran = ProgExec_Execute(prog.data(), uint32_t(prog.size()), more, sizeof more, &code);
  char missing[] = "x";
  int32_t untouched = -1;
  const int32_t not_started = KRT_Execute("/nonexistent/program", missing, 0, &untouched);
  // Restored before the checks so the tests after this one run with the previous action.
  sigaction(SIGCHLD, &old, nullptr);
  EXPECT_EQ(out.finish(), "3 [exit] [5]\n3 [exit] [6]\n") << "each ran once";
  EXPECT_EQ(executed, 0);
  EXPECT_EQ(status, KRT_EXEC_STATUS_UNKNOWN);
  EXPECT_TRUE(ran);
  EXPECT_EQ(code, KRT_EXEC_STATUS_UNKNOWN);
  EXPECT_EQ(not_started, ENOENT);
  EXPECT_EQ(untouched, -1);
}

namespace {

volatile sig_atomic_t signals_seen = 0;
void count_signal(int) { signals_seen = signals_seen + 1; }

}  // namespace

// The child signals its parent, whose handler was installed without
// SA_RESTART, while the parent waits for it: the wait goes on, and the
// child's status comes back.
TEST_F(Execution, AWaitInterruptedBySignalGoesOn) {
  struct sigaction action, old;
  memset(&action, 0, sizeof action);
  action.sa_handler = count_signal;  // no SA_RESTART
  sigaction(SIGUSR1, &action, &old);
  signals_seen = 0;
  // The child signals this very process while it is waiting for that child.
  std::string args = "-USR1 " + std::to_string(getpid());
  int32_t status = -1;
  const int32_t executed = KRT_Execute("/bin/kill", args.data(), 0, &status);
  sigaction(SIGUSR1, &old, nullptr);
  EXPECT_EQ(executed, 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(signals_seen, 1);
}
