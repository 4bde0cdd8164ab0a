#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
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

XtAppContext app;
Display *display;

// Waits up to millis for the child to end; true when it did.
bool wait_bounded(pid_t pid, int millis) {
  for (int waited = 0; waited < millis; waited += 10) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return true;
    usleep(10000);
  }
  return false;
}

class Xvfb : public testing::Environment {
 public:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_ = fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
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
    char c;
    while (poll(&p, 1, kStartMillis) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    std::string name = ":" + number;
    setenv("DISPLAY", name.c_str(), 1);
    XtToolkitInitialize();
    app = XtCreateApplicationContext();
    int argc = 0;
    display = XtOpenDisplay(app, name.c_str(), "test", "Test", nullptr, 0, &argc, nullptr);
    ASSERT_NE(display, nullptr) << "cannot open " << name;
  }

  void TearDown() override {
    if (display != nullptr) XtCloseDisplay(display);
    display = nullptr;
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      if (!wait_bounded(pid_, kStopMillis)) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
      }
    }
  }

 private:
  pid_t pid_ = -1;
};

[[maybe_unused]] testing::Environment *const xvfb = testing::AddGlobalTestEnvironment(new Xvfb);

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
