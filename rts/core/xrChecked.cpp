// The checked mode's setting, its one-line end and the questions its checks
// ask of memory without touching it (xrChecked.h).
#include "xrChecked.h"

#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "krt_rts.h"
#include "krt_services.h"

bool krt::checked::on = false;

void krt::checked::read_setting() {
  const char *value = getenv("KRT_CHECK");
  on = value != nullptr && strcmp(value, "1") == 0;
}

void krt::checked::fail(const char *format, ...) {
  static char line[600];
  static const char head[] = "\n#RTS: ";
  va_list args;
  va_start(args, format);
  const int n = vsnprintf(line, sizeof line, format, args);
  va_end(args);
  KRT_StdOut(head, sizeof head - 1);
  KRT_StdOut(line, n < 0 ? 0 : (n < int(sizeof line) ? uint32_t(n) : uint32_t(sizeof line - 1)));
  KRT_StdOutN();
  KRT_StdOutFlush();
  KRT_ABORT();
}

namespace {

// A pipe the questions pass bytes through: the system answers EFAULT for a
// buffer that cannot be read (write) or written (read) instead of faulting.
// The calls go to the system directly: a sanitizer's own write and read
// would look at the buffer first, and report a red zone as an error.
int probe[2] = {-1, -1};

ssize_t sys_write(int fd, const void *p, size_t n) { return syscall(SYS_write, fd, p, n); }
ssize_t sys_read(int fd, void *p, size_t n) { return syscall(SYS_read, fd, p, n); }

bool probe_ready() {
  return probe[0] >= 0 || pipe2(probe, O_CLOEXEC | O_NONBLOCK) == 0;
}

// Takes back what a question left in the pipe.
void drain(size_t n) {
  char sink[256];
  while (n > 0) {
    const ssize_t got = read(probe[0], sink, n < sizeof sink ? n : sizeof sink);
    if (got <= 0) break;
    n -= size_t(got);
  }
}

}  // namespace

bool krt::checked::readable(const void *p, size_t n) {
  if (!probe_ready()) return true;  // no pipe: the question cannot be asked
  while (n > 0) {
    const size_t part = n < 256 ? n : 256;
    const ssize_t put = sys_write(probe[1], p, part);
    if (put < 0) return errno != EFAULT;
    drain(size_t(put));
    p = static_cast<const char *>(p) + put;
    n -= size_t(put);
  }
  return true;
}

bool krt::checked::writable(void *p) {
  if (!probe_ready()) return true;
  if (sys_write(probe[1], p, 1) != 1) return false;
  // The byte goes back where it came from; where it cannot, it is drained.
  if (sys_read(probe[0], p, 1) == 1) return true;
  drain(1);
  return false;
}

const char *krt::checked::type_name(const KRT_TD *td, char *out) {
  if (td != nullptr && readable(td, sizeof *td) && td->magic == KRT_TD_MAGIC && td->name != nullptr &&
      readable(td->name, 1)) {
    size_t n = 0;
    while (n < 64 && readable(td->name + n, 1) && td->name[n] != '\0') n++;
    snprintf(out, 96, "%.*s", int(n), td->name);
  } else {
    snprintf(out, 96, "(descriptor at %p)", static_cast<const void *>(td));
  }
  return out;
}

bool krt::checked::redirect(void *entry, void *to) {
#if defined(__i386__) || defined(__x86_64__)
  const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  uint8_t *code = static_cast<uint8_t *>(entry);
  const uintptr_t start = uintptr_t(code) & ~(page - 1);
  const uintptr_t end = (uintptr_t(code) + 5 + page - 1) & ~(page - 1);
  void *pages = reinterpret_cast<void *>(start);
  if (mprotect(pages, end - start, PROT_READ | PROT_WRITE | PROT_EXEC) != 0) return false;
  const int32_t distance = int32_t(uintptr_t(to) - (uintptr_t(code) + 5));
  code[0] = 0xE9;  // jmp rel32
  memcpy(code + 1, &distance, sizeof distance);
  mprotect(pages, end - start, PROT_READ | PROT_EXEC);
  return true;
#else
  (void)entry;
  (void)to;
  return false;
#endif
}
