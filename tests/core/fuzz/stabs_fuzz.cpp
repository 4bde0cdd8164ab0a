// libFuzzer target of the STABS reader: every input is written to a file,
// opened through xruSTABS_OpenFile and, when that succeeds, read entry by
// entry with name arrays of several lengths (0 included), each allocated to
// its exact size so that AddressSanitizer sees any write past it. A reader
// that leaves a file open or an unterminated name aborts the run.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "krt_stabs.h"

namespace {

// The input file is unlinked at once and reopened through /proc, so that
// nothing is left behind however the run ends.
char path[32];
int file = -1;

int lowest_free_descriptor() {
  int fd = dup(0);
  close(fd);
  return fd;
}

void write_input(const uint8_t *data, size_t size) {
  if (ftruncate(file, 0) != 0 || pwrite(file, data, size, 0) != ssize_t(size)) abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  char name[] = "/tmp/stabs_fuzz_XXXXXX";
  file = mkstemp(name);
  if (file < 0) abort();
  unlink(name);
  snprintf(path, sizeof path, "/proc/self/fd/%d", file);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  write_input(data, size);
  const int free_before = lowest_free_descriptor();
  KRT_BOOLEAN error = 0;
  xruSTABS_OpenFile(path, &error);
  if (!error) {
    static const uint32_t lengths[] = {0, 1, 2, 6, 12, 100};
    const uint32_t number = xruSTABS_GetStabsNumber();
    uint32_t base = 0, next_base = 0;
    for (uint32_t i = 0; i < number && i < 100000; i++) {
      const uint32_t length = lengths[i % 6];
      char *name = static_cast<char *>(malloc(length ? length : 1));
      KRT_StabEntry entry;
      KRT_BOOLEAN read_error = 0;
      xruSTABS_GetStab(base, &read_error, i, &entry, length ? name : name + 1, length);
      if (!read_error && length > 0 && memchr(name, 0, length) == nullptr) abort();
      free(name);
      if (read_error) break;
      if (entry.n_type == 0) {  // a unit's header: its strings follow the last unit's
        base = next_base;
        next_base += entry.n_value;
      }
    }
    xruSTABS_CloseMyExe();
  }
  if (lowest_free_descriptor() != free_before) abort();
  return 0;
}
