// The terminal (xosTTY) through a real pseudo-terminal: a child of the test
// becomes a session leader with the terminal as its controlling terminal,
// reads through KRT_ttyReadNE and KRT_ttyReadLE, and reports on a pipe;
// the parent types on the master side and watches the echo. Every wait is
// bounded, and the child is killed if it has not ended in time.
#include <gtest/gtest.h>

#include <errno.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "krt_os.h"

namespace {

constexpr int STEP_LIMIT_MS = 60000;  // generous: everything runs emulated

long now_ms() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

bool same_settings(const struct termios &a, const struct termios &b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

void report(int fd, const char *format, ...) __attribute__((format(printf, 2, 3)));
void report(int fd, const char *format, ...) {
  char line[256];
  va_list ap;
  va_start(ap, format);
  const int n = vsnprintf(line, sizeof line, format, ap);
  va_end(ap);
  ssize_t unused = write(fd, line, size_t(n));
  (void)unused;
}

void on_signal(int) {}

// The child's side: every result goes to the report pipe, one line each.
[[noreturn]] void child_main(int out) {
  alarm(300);  // a last bound, should the parent be gone
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = on_signal;  // no SA_RESTART: the read is interrupted
  sigaction(SIGUSR1, &action, nullptr);

  report(out, "init %d type %d\n", KRT_InitTTY(), KRT_GetFileType(stdin));
  struct termios original;
  tcgetattr(0, &original);
  char buf[64];
  uint32_t count = 99;

  int r = KRT_ttyReadNE(buf, 1, &count);
  struct termios after;
  tcgetattr(0, &after);
  report(out, "size1 %d %u %d same %d\n", r, count, buf[0], same_settings(original, after));

  r = KRT_ttyReadNE(buf, 2, &count);  // one key, no line end
  tcgetattr(0, &after);
  report(out, "ne %d %u [%s] same %d\n", r, count, buf, same_settings(original, after));
  KRT_ttyWrite("|", 1);

  // Line editing must be switched on by the read: start without it.
  struct termios raw = original;
  raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
  tcsetattr(0, TCSANOW, &raw);
  report(out, "raw\n");
  r = KRT_ttyReadLE(buf, sizeof buf, &count);
  tcgetattr(0, &after);
  for (char *c = buf; *c != '\0'; c++)
    if (*c == '\n') *c = '$';  // one report, one line
  report(out, "le %d %u [%s] same %d\n", r, count, buf, same_settings(raw, after));
  tcsetattr(0, TCSANOW, &original);
  report(out, "ready\n");

  r = KRT_ttyReadNE(buf, sizeof buf, &count);  // interrupted by SIGUSR1
  tcgetattr(0, &after);
  report(out, "interrupted %d same %d\n", r, same_settings(original, after));
  _exit(0);
}

class Terminal {
 public:
  ~Terminal() {
    if (child_ > 0) {
      kill(child_, SIGKILL);
      waitpid(child_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (reports_ >= 0) close(reports_);
  }

  bool start() {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return false;
    fflush(nullptr);
    child_ = forkpty(&master_, nullptr, nullptr, nullptr);
    if (child_ == 0) {
      close(pipe_fds[0]);
      child_main(pipe_fds[1]);
    }
    close(pipe_fds[1]);
    reports_ = pipe_fds[0];
    return child_ > 0;
  }

  // The next report line, or "" when none came in time. The echo on the
  // master side is collected meanwhile.
  std::string next_report(int within_ms = STEP_LIMIT_MS) {
    const long limit = now_ms() + within_ms;
    for (;;) {
      const size_t eol = reports.find('\n');
      if (eol != std::string::npos) {
        std::string line = reports.substr(0, eol);
        reports.erase(0, eol + 1);
        return line;
      }
      if (!pump(limit)) return "";
    }
  }

  // Waits until the terminal's line editing is as wanted: the child's read
  // has set its mode.
  bool wait_for_mode(bool canonical) {
    const long limit = now_ms() + STEP_LIMIT_MS;
    for (;;) {
      struct termios t;
      if (tcgetattr(master_, &t) == 0 && ((t.c_lflag & ICANON) != 0) == canonical) return true;
      if (now_ms() > limit) return false;
      pump(now_ms() + 20);
    }
  }

  void type(const std::string &keys) {
    ssize_t unused = write(master_, keys.data(), keys.size());
    (void)unused;
  }

  int finish() {
    const long limit = now_ms() + STEP_LIMIT_MS;
    int status = 0;
    while (waitpid(child_, &status, WNOHANG) == 0) {
      if (now_ms() > limit) return -1;
      pump(now_ms() + 20);
    }
    child_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  pid_t child() const { return child_; }
  std::string echo, reports;

 private:
  // Reads what is there on either side, waiting until `limit` at most.
  bool pump(long limit) {
    const long wait = limit - now_ms();
    if (wait < 0) return false;
    struct pollfd fds[2] = {{master_, POLLIN, 0}, {reports_, POLLIN, 0}};
    if (poll(fds, 2, int(wait > 50 ? 50 : wait)) <= 0) return true;
    char buf[256];
    if (fds[0].revents & POLLIN) {
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n > 0) echo.append(buf, size_t(n));
    }
    if (fds[1].revents & POLLIN) {
      const ssize_t n = read(reports_, buf, sizeof buf);
      if (n > 0) reports.append(buf, size_t(n));
    }
    return true;
  }

  pid_t child_ = -1;
  int master_ = -1, reports_ = -1;
};

}  // namespace

TEST(Terminal, UnopenedTerminalIsABadDescriptor) {
  char buf[4];
  uint32_t count = 0;
  EXPECT_EQ(KRT_ttyWrite("x", 1), EBADF);
  EXPECT_EQ(KRT_ttyReadNE(buf, sizeof buf, &count), EBADF);
  EXPECT_EQ(KRT_ttyReadLE(buf, 0, &count), EINVAL) << "no room for the terminator";
}

TEST(Terminal, ReadModesThroughAPseudoTerminal) {
  Terminal t;
  ASSERT_TRUE(t.start());
  EXPECT_EQ(t.next_report(), "init 0 type 1");
  EXPECT_EQ(t.next_report(), "size1 0 0 0 same 1") << "size 1 reads nothing";

  ASSERT_TRUE(t.wait_for_mode(false));
  t.type("k");
  EXPECT_EQ(t.next_report(), "ne 0 1 [k] same 1") << "a key without a line end";
  ASSERT_EQ(t.next_report(), "raw");
  ASSERT_TRUE(t.wait_for_mode(true));  // the read switched line editing on
  t.type("ab\x7f");
  t.type("c\n");
  EXPECT_EQ(t.next_report(), "le 0 3 [ac$] same 1") << "an edited line with its LF";
  EXPECT_NE(t.echo.find("ab"), std::string::npos) << "echoed: " << t.echo;
  EXPECT_EQ(t.echo.find('k'), std::string::npos) << "no echo without line editing: " << t.echo;
  EXPECT_NE(t.echo.find('|'), std::string::npos) << "written to the terminal";

  ASSERT_EQ(t.next_report(), "ready");
  ASSERT_TRUE(t.wait_for_mode(false));
  // The signal may come between the change of mode and the read: it is
  // sent again until the read has been interrupted.
  std::string interrupted;
  for (int i = 0; i < STEP_LIMIT_MS / 200 && interrupted.empty(); i++) {
    kill(t.child(), SIGUSR1);
    interrupted = t.next_report(200);
  }
  EXPECT_EQ(interrupted, "interrupted " + std::to_string(EINTR) + " same 1");
  EXPECT_EQ(t.finish(), 0);
}
