#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <X11/Shell.h>
#include <X11/StringDefs.h>

#include "xvfb.h"

namespace {

// Generous: X clients run under an emulator on some hosts.
constexpr int kStartMillis = 30000;
constexpr int kStopMillis = 10000;
// A server that does not come up (on a loaded host, say) gets one more
// chance; then no test waits for it any more.
constexpr int kAttempts = 2;

XtAppContext app;
Display *display;
// Why no server runs, once every attempt failed: each test fails with it
// at its start instead of touching a display that is not there.
std::string no_server;

// Waits up to millis for the child to end; true when it did.
bool wait_bounded(pid_t pid, int millis) {
  for (int waited = 0; waited < millis; waited += 10) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return true;
    usleep(10000);
  }
  return false;
}

// Ends a server that serves nobody, at once, and tells how it ended: one
// that failed on its own has ended already.
int kill_now(pid_t pid) {
  kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

std::string ending(int status) {
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return "could not be run (is Xvfb on the PATH?)";
  if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status) && WTERMSIG(status) != SIGKILL) return "was ended by signal " + std::to_string(WTERMSIG(status));
  return "was stopped";
}

// Starts a server and connects to it: "" and *pid set, or why not (and
// nothing left running).
std::string start_server(pid_t *pid) {
  int fds[2];
  if (pipe(fds) != 0) return std::string("no pipe: ") + strerror(errno);
  const pid_t server = fork();
  if (server < 0) return std::string("no fork: ") + strerror(errno);
  if (server == 0) {
    close(fds[0]);
    std::string fd = std::to_string(fds[1]);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "640x480x24",
           static_cast<char *>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  // The server writes its display number once it accepts connections.
  std::string number;
  struct pollfd p = {fds[0], POLLIN, 0};
  int ready;
  char c;
  while ((ready = poll(&p, 1, kStartMillis)) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) {
    const std::string poll_error = ready < 0 ? strerror(errno) : "";
    const int status = kill_now(server);
    if (ready < 0) return "waiting for its display number failed: " + poll_error;
    if (ready == 0) return "gave no display number within " + std::to_string(kStartMillis / 1000) + " s";
    return ending(status) + " before giving a display number";
  }
  const std::string name = ":" + number;
  int argc = 0;
  display = XtOpenDisplay(app, name.c_str(), "test", "Test", nullptr, 0, &argc, nullptr);
  if (display == nullptr) {
    kill_now(server);
    return "cannot open the display " + name;
  }
  setenv("DISPLAY", name.c_str(), 1);
  *pid = server;
  return "";
}

class Xvfb : public testing::Environment {
 public:
  void SetUp() override {
    XtToolkitInitialize();
    app = XtCreateApplicationContext();
    std::string reasons;
    for (int attempt = 1; attempt <= kAttempts; attempt++) {
      const std::string why = start_server(&pid_);
      if (why.empty()) return;
      reasons += (attempt > 1 ? "; " : "") + why;
    }
    no_server = "Xvfb did not start in " + std::to_string(kAttempts) + " attempts: " + reasons;
  }

  void TearDown() override {
    if (display != nullptr) XtCloseDisplay(display);
    display = nullptr;
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      if (!wait_bounded(pid_, kStopMillis)) kill_now(pid_);
    }
  }

 private:
  pid_t pid_ = -1;
};

// Fails each test at its start, before its fixture or body runs, while no
// server runs.
class NoServer : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo &) override {
    if (!no_server.empty()) FAIL() << no_server;
  }
};

[[maybe_unused]] testing::Environment *const xvfb = testing::AddGlobalTestEnvironment(new Xvfb);
[[maybe_unused]] const bool no_server_listener = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new NoServer);
  return true;
}();

}  // namespace

XtAppContext test_app() { return app; }
Display *test_display() { return display; }

Widget test_shell(const char *name) {
  return XtVaAppCreateShell(name, "Test", applicationShellWidgetClass, display, XtNwidth, 200, XtNheight, 100,
                            static_cast<char *>(nullptr));
}

void test_flush() {
  XSync(display, False);
  for (int i = 0; i < 1000 && XtAppPending(app) != 0; i++) XtAppProcessEvent(app, XtIMAll);
}
