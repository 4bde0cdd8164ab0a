// Files by name: existence, modification time, removal and renaming,
// absolute names, and the drive and label entries this platform has not.
// Files are examined with 64-bit sizes and times: one of any size, or last
// changed at any time, exists.
#include <errno.h>
#include <stdio.h>
#include <sys/stat.h>

#include "krt_os.h"
#include "xosTime.h"

static_assert(sizeof(off_t) == 8 && sizeof(time_t) == 8,
              "the operating-system layer is built with 64-bit offsets and times");

namespace {

inline int32_t result_of(int r) { return r == 0 ? 0 : errno; }

}  // namespace

extern "C" {

KRT_BOOLEAN KRT_Exists(const char *path) {
  struct stat st;
  return stat(path, &st) == 0;
}

// A time the 32-bit calendar time cannot hold is saturated: the file exists
// and was examined.
void KRT_ModifyTime(const char *path, int32_t *time, KRT_BOOLEAN *exists) {
  struct stat st;
  *exists = stat(path, &st) == 0;
  if (*exists) *time = krt::calendar_time(st.st_mtime);
}

int32_t KRT_Remove(const char *path) { return result_of(remove(path)); }

int32_t KRT_Rename(const char *from, const char *to) { return result_of(rename(from, to)); }

// The working directory, "/" and the name; "." and ".." stay, and
// separators are copied as they are. A result that does not fit is the
// empty string; one that fills the array exactly has no terminator.
void KRT_FullName(char *out, uint32_t length, const char *name) {
  if (length == 0) return;
  uint32_t n = 0;
  if (name[0] != '/') {
    KRT_GetCDName(out, length);
    while (out[n] != '\0') n++;  // a name that fits leaves room for the "/"
    out[n++] = '/';
  }
  for (const char *c = name; *c != '\0'; c++) {
    if (n == length) {
      out[0] = '\0';
      return;
    }
    out[n++] = *c;
  }
  if (n < length) out[n] = '\0';
}

int32_t KRT_GetDrive(uint32_t *) { return ENOSYS; }
int32_t KRT_SetDrive(uint32_t) { return ENOSYS; }
int32_t KRT_GetDriveCDNameLength(uint32_t, uint32_t *) { return ENOSYS; }
int32_t KRT_GetDriveCDName(uint32_t, char *, uint32_t) { return ENOSYS; }
int32_t KRT_GetLabel(uint32_t, char *, uint32_t) { return ENOSYS; }

void KRT_SetFileTime(const char *, int32_t) {}

}  // extern "C"
