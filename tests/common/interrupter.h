// A partner process for tests of transfers that a signal interrupts. While
// it lives, SIGUSR1 has a handler installed without SA_RESTART, so a read
// or write of this process blocked on a pipe fails with EINTR when the
// signal comes. The partner feeds a pipe piece by piece, or drains one
// block by block, and before each piece or block it waits until this
// process sleeps (which, between the start and finish(), it does only
// blocked on the pipe) and sends it SIGUSR1. So every transfer that has to
// wait is interrupted, whatever the host's speed; nothing waits on a clock.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

// The byte at `position` of what a draining partner expects.
inline char pattern_byte(size_t position) { return char(position % 251); }

inline std::string pattern(size_t length) {
  std::string text(length, '\0');
  for (size_t i = 0; i < length; i++) text[i] = pattern_byte(i);
  return text;
}

class Interrupter {
 public:
  Interrupter() {
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = on_signal;  // no SA_RESTART
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, &old_);
  }

  ~Interrupter() {
    if (partner_ > 0) {
      kill(partner_, SIGKILL);
      wait_for(partner_);
    }
    sigaction(SIGUSR1, &old_, nullptr);
  }

  // Starts a partner that writes the pieces one at a time into fd, the
  // write end of a pipe, and closes it; this process keeps the read end.
  void feed(int fd, int read_end, const std::vector<std::string> &pieces) {
    start(read_end, [&] {
      for (const std::string &piece : pieces) {
        interrupt();
        if (write(fd, piece.data(), piece.size()) != ssize_t(piece.size())) _exit(1);
      }
      _exit(0);
    });
    close(fd);
  }

  // Starts a partner that reads fd, the read end of a pipe, to its end in
  // blocks of at most 4096 bytes and checks them against pattern();
  // finish() tells what it found. This process keeps the write end.
  void drain(int fd, int write_end) {
    if (pipe(report_) != 0) return;
    start(write_end, [&] {
      close(report_[0]);
      char block[4096];
      Drained d{0, -1};
      for (;;) {
        interrupt();
        const ssize_t n = read(fd, block, sizeof block);
        if (n <= 0) break;
        for (ssize_t i = 0; i < n && d.first_wrong < 0; i++)
          if (block[i] != pattern_byte(size_t(d.count) + size_t(i))) d.first_wrong = d.count + i;
        d.count += n;
      }
      _exit(write(report_[1], &d, sizeof d) == ssize_t(sizeof d) ? 0 : 1);
    });
    close(fd);
    close(report_[1]);
  }

  // Waits for the partner to end; for a draining partner, "N bytes as
  // sent" or where what it read went wrong.
  std::string finish() {
    const int status = wait_for(partner_);
    partner_ = -1;
    if (status != 0) return "the partner failed";
    if (report_[0] < 0) return "";
    Drained d{0, -1};
    const bool told = read(report_[0], &d, sizeof d) == ssize_t(sizeof d);
    close(report_[0]);
    report_[0] = -1;
    if (!told) return "the partner told nothing";
    if (d.first_wrong >= 0) return std::to_string(d.count) + " bytes, wrong from " + std::to_string(d.first_wrong);
    return std::to_string(d.count) + " bytes as sent";
  }

 private:
  struct Drained {
    long long count;
    long long first_wrong;
  };

  static void on_signal(int) {}

  template <class Body>
  void start(int keep_closed, Body body) {
    parent_ = getpid();
    partner_ = fork();
    if (partner_ == 0) {
      close(keep_closed);
      body();
    }
  }

  // In the partner: waits until the parent sleeps, then interrupts it.
  void interrupt() const {
    const std::string path = "/proc/" + std::to_string(parent_) + "/stat";
    for (;;) {
      char text[1024];
      const int fd = open(path.c_str(), O_RDONLY);
      const ssize_t n = fd < 0 ? -1 : read(fd, text, sizeof text - 1);
      if (fd >= 0) close(fd);
      if (n <= 0) _exit(1);
      text[n] = '\0';
      const char *end_of_name = strrchr(text, ')');  // the name may hold anything
      if (end_of_name != nullptr && end_of_name[1] == ' ' && end_of_name[2] == 'S') break;
      sched_yield();
    }
    kill(parent_, SIGUSR1);
  }

  // The partner's status; SIGUSR1 interrupts the wait too.
  static int wait_for(pid_t pid) {
    int status = 0;
    pid_t r;
    do r = waitpid(pid, &status, 0);
    while (r < 0 && errno == EINTR);
    return r == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  struct sigaction old_;
  pid_t parent_ = -1;
  pid_t partner_ = -1;
  int report_[2] = {-1, -1};
};
