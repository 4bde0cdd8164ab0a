// Direct input and output on the controlling terminal, with line editing and
// echo switched on or off for each read. The terminal's settings are
// process-wide: every read puts back what it found, whether the read
// succeeded, failed or was interrupted by a signal.
#include <errno.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "krt_os.h"

namespace {

int tty = -1;  // the terminal's descriptor once KRT_InitTTY succeeded

// Reads at most size - 1 bytes with ICANON and ECHO both set (line editing)
// or both clear; the minimum count and time-out stay as they are.
int32_t read_in_mode(char *buffer, uint32_t size, uint32_t *count, bool line_editing) {
  if (size == 0) return EINVAL;  // no room even for the terminator
  struct termios kept, changed;
  if (tcgetattr(tty, &kept) != 0 || tcgetattr(tty, &changed) != 0) return errno;
  if (line_editing) changed.c_lflag |= ICANON | ECHO;
  else changed.c_lflag &= ~tcflag_t(ICANON | ECHO);
  if (tcsetattr(tty, TCSANOW, &changed) != 0) return errno;
  const ssize_t n = read(tty, buffer, size - 1);
  const int read_error = errno;
  const bool restored = tcsetattr(tty, TCSANOW, &kept) == 0;
  if (n < 0) return read_error;
  *count = uint32_t(n);
  buffer[n] = '\0';
  return restored ? 0 : errno;
}

}  // namespace

extern "C" {

// The terminal is not made the controlling terminal by opening it.
int32_t KRT_InitTTY(void) {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY);
  if (fd < 0) return errno;
  if (tty >= 0) close(tty);
  tty = fd;
  return 0;
}

int32_t KRT_ttyReadNE(char *buffer, uint32_t size, uint32_t *count) {
  return read_in_mode(buffer, size, count, false);
}

int32_t KRT_ttyReadLE(char *buffer, uint32_t size, uint32_t *count) {
  return read_in_mode(buffer, size, count, true);
}

// A partial write is not reported.
int32_t KRT_ttyWrite(const void *data, uint32_t length) {
  return write(tty, data, length) < 0 ? errno : 0;
}

}  // extern "C"
