// Small process and descriptor services: the clocks, duplicated streams,
// file length, starting a program and classifying an open file. Failures
// are the system library's own results, with errno as it left it.
// Files of any size, last changed at any time, are classified and cut like
// any other.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "krt_os.h"
#include "xosHandle.h"
#include "xosTime.h"

static_assert(sizeof(off_t) == 8 && sizeof(time_t) == 8,
              "the operating-system layer is built with 64-bit offsets and times");

namespace {

using krt::stream;

// The start-up report is read, and the child waited for, past signals that
// interrupt the call.
ssize_t read_fully(int fd, void *buffer, size_t length) {
  ssize_t n;
  do n = read(fd, buffer, length);
  while (n < 0 && errno == EINTR);
  return n;
}

pid_t wait_for(pid_t child, int *status) {
  pid_t r;
  do r = waitpid(child, status, 0);
  while (r < 0 && errno == EINTR);
  return r;
}

}  // namespace

extern "C" {

// Past 2038-01-19 03:14:07 UTC the calendar time stays at INT32_MAX.
int32_t KRT_Time(void) { return krt::calendar_time(time(nullptr)); }

// clock counts 1000000 per second; the result is in hundredths.
int32_t KRT_Clock(void) {
  const clock_t c = clock();
  if (c == clock_t(-1)) return 0;
  return int32_t(double(c) / 10000.0);
}

KRT_File KRT_FDup(KRT_File file, const char *mode) {
  const int fd = dup(fileno(stream(file)));
  if (fd < 0) return nullptr;
  FILE *f = fdopen(fd, mode);
  if (f == nullptr) {
    const int error = errno;
    close(fd);
    errno = error;
  }
  return f;
}

int32_t KRT_FDup2(KRT_File file, KRT_File *target) {
  return dup2(fileno(stream(file)), fileno(stream(*target)));
}

// The stream's buffer is not flushed here: callers flush first. Cutting
// again after an interrupting signal cuts to the same length.
int32_t KRT_ChSize(KRT_File file, int32_t length) {
  int r;
  do r = ftruncate(fileno(stream(file)), length);
  while (r != 0 && errno == EINTR);
  return r == 0 ? 0 : -1;
}

// No shell is involved: the child executes path itself. Whether it could
// start comes back through a pipe that closes on a successful exec, so a
// program that cannot be started is told apart from one that ran and
// failed, also where fork cannot share memory with the child. Every stream
// is written out first: the child sees the files as the program wrote
// them, and its output follows the program's. A program that ignores
// SIGCHLD (or asks for SA_NOCLDWAIT) has its children reaped by the system:
// the wait still lasts until the child ends, but its status is gone, so a
// child that started gives KRT_EXEC_STATUS_UNKNOWN, never the -1 of one that
// could not start.
int32_t KRT_spawnv(int32_t mode, const char *path, char *const *argv) {
  if (mode != 0) {
    errno = EINVAL;
    return -1;
  }
  krt::flush_stream(nullptr);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return -1;
  const pid_t child = fork();
  if (child < 0) {
    const int error = errno;
    close(report[0]);
    close(report[1]);
    errno = error;
    return -1;
  }
  if (child == 0) {
    close(report[0]);
    execv(path, argv);
    const int error = errno;
    ssize_t unused = write(report[1], &error, sizeof error);
    (void)unused;
    _exit(127);
  }
  close(report[1]);
  int error = 0;
  const ssize_t n = read_fully(report[0], &error, sizeof error);
  close(report[0]);
  int status = 0;
  const bool waited = wait_for(child, &status) == child;
  if (n == ssize_t(sizeof error)) {
    errno = error;
    return -1;
  }
  if (!waited) return KRT_EXEC_STATUS_UNKNOWN;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return status;
}

// What the streams still hold would be lost with the program it belongs to.
int32_t KRT_exec(const char *path, char *const *argv, int32_t overlay) {
  if (overlay != 0) {
    krt::flush_stream(nullptr);
    return execv(path, argv);
  }
  return KRT_spawnv(0, path, argv);
}

int32_t KRT_GetFileType(KRT_File file) {
  struct stat st;
  if (fstat(fileno(stream(file)), &st) != 0) return KRT_FileClassOther;
  switch (st.st_mode & S_IFMT) {
    case S_IFREG: return KRT_FileClassRegular;
    case S_IFCHR: return KRT_FileClassCharDevice;
    case S_IFIFO: return KRT_FileClassPipe;
    default: return KRT_FileClassOther;
  }
}

void KRT_SetFileModes(KRT_File, uint32_t) {}

}  // extern "C"
