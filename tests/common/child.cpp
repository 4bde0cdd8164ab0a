/*
 * Starts a test program in a child process with its standard output on a pipe, reads everything
 * until the pipe closes, then waits for the child and folds how it ended into one status number.
 */
#include "child.h"

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>


// Test programs are built next to the test binary that runs them.
static std::string program_dir() {
  char self[4096];
  // readlink adds no terminating zero, so the length comes from its result; on failure the current
  // folder is used.
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return ".";
  std::string path(self, static_cast<size_t>(n));
  return path.substr(0, path.rfind('/'));
}

ChildResult run_program(const std::string &name, const std::vector<std::string> &args, unsigned seconds) {
  ChildResult result;
  std::string path = name;
  // A name containing a slash is used as a path as given.
  if (name.find('/') == std::string::npos) {
    path = program_dir() + "/" + name;
  }
  int fds[2];
  if (pipe(fds) != 0) return result;
  pid_t pid = fork();
  if (pid == 0) {
    if (seconds != 0) alarm(seconds);  // kept across execv
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    // Where the kernel cannot start an i386 program, the emulator starts it.
    const char *emulator = getenv("KRT_TEST_EMULATOR");
    std::vector<char *> argv;
    if (emulator != nullptr && *emulator != '\0') argv.push_back(const_cast<char *>(emulator));
    argv.push_back(const_cast<char *>(path.c_str()));
    for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Exit status 127 tells the parent that execv failed.
    _exit(127);
  }
  // The parent must close its own write end, or read below would never see end of file.
  close(fds[1]);
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) result.out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) result.status = 128 + WTERMSIG(status);
  return result;
}
