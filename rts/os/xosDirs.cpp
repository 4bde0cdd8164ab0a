// Directory searches, the working directory, and making and removing
// directories. A search lives in a KRT_DirSearch record that the caller owns;
// its magic word tells whether it is open.
// Entries of large files, of files last changed at any time, and of file
// systems with 64-bit inode numbers are read like any other.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "krt_os.h"
#include "xosHandle.h"
#include "xosTime.h"

static_assert(sizeof(off_t) == 8 && sizeof(time_t) == 8,
              "the operating-system layer is built with 64-bit offsets and times");

namespace {

// Room for an entry's name: the record's array keeps a terminator after it.
constexpr size_t NAME_COPY_MAX = 1012;
constexpr uint32_t FIRST_CWD_SIZE = 4096;

// The working directory's name, read by KRT_GetCDNameLength: created on
// first use and never released, doubled whenever it is too small. Shared
// and unprotected: one caller at a time.
char *cwd_buffer = nullptr;
uint32_t cwd_size = FIRST_CWD_SIZE;

inline DIR *stream(const KRT_DirSearch *s) { return krt::dir_stream(s->dir); }

inline bool is_open(const KRT_DirSearch *s) { return s->magic == KRT_DIR_MAGIC; }

// An entry that cannot be examined (removed since it was listed, or not
// readable) is still delivered: size 0, both stamps all zero (year 0, which
// no valid date has), and a directory only when the listing itself says so.
// A size beyond the 32-bit field is saturated to INT32_MAX; the stamps hold
// the time at its full width.
void examine(KRT_DirSearch *s, const struct dirent *entry) {
  struct stat st;
  if (fstatat(dirfd(stream(s)), entry->d_name, &st, 0) != 0) {
    s->size = 0;
    memset(&s->stamp1, 0, sizeof s->stamp1);
    s->stamp2 = s->stamp1;
    s->isDir = entry->d_type == DT_DIR;
    return;
  }
  s->size = st.st_size > INT32_MAX ? INT32_MAX : int32_t(st.st_size);
  krt::unpack_time(st.st_mtime, &s->stamp1);
  s->stamp2 = s->stamp1;
  s->isDir = (st.st_mode & S_IFMT) == S_IFDIR;
}

}  // namespace

extern "C" {

void KRT_DirOpen(KRT_DirSearch *search, const char *path) {
  DIR *dir = opendir(path);
  if (dir == nullptr) {
    search->done = 0;
    return;
  }
  search->dir = krt::dir_handle(dir);
  search->magic = KRT_DIR_MAGIC;
  KRT_DirNext(search);
}

// Entries come in the platform's order, "." and ".." included.
void KRT_DirNext(KRT_DirSearch *search) {
  search->done = 0;
  if (!is_open(search)) return;
  const struct dirent *entry = readdir(stream(search));
  if (entry == nullptr) return;
  strncpy(search->name, entry->d_name, NAME_COPY_MAX);
  search->name[NAME_COPY_MAX] = '\0';
  search->nameLen = uint32_t(strlen(entry->d_name));
  examine(search, entry);
  search->done = 1;
}

// A failed close leaves the search open.
void KRT_DirClose(KRT_DirSearch *search) {
  search->done = 0;
  if (!is_open(search)) return;
  if (closedir(stream(search)) != 0) return;
  search->magic = 0;
  search->done = 1;
}

// A name as long as the array is not terminated; an array of no characters
// is not touched (and may be NULL).
void KRT_DirGetName(KRT_DirSearch *search, char *name, uint32_t length) {
  search->done = is_open(search);
  if (search->done && length != 0) strncpy(name, search->name, length);
}

// 0 when the name cannot be read, or memory for a larger buffer cannot be
// had (the buffer then keeps its size).
uint32_t KRT_GetCDNameLength(void) {
  if (cwd_buffer == nullptr) {
    cwd_buffer = static_cast<char *>(malloc(cwd_size));
    if (cwd_buffer == nullptr) return 0;
  }
  while (getcwd(cwd_buffer, cwd_size) == nullptr) {
    if (errno != ERANGE || cwd_size > UINT32_MAX / 2) return 0;
    char *larger = static_cast<char *>(malloc(size_t(cwd_size) * 2));
    if (larger == nullptr) return 0;
    free(cwd_buffer);
    cwd_buffer = larger;
    cwd_size *= 2;
  }
  return uint32_t(strlen(cwd_buffer));
}

void KRT_GetCDName(char *name, uint32_t length) {
  if (length == 0) return;
  if (getcwd(name, length) == nullptr) name[0] = '\0';
}

KRT_BOOLEAN KRT_SetCD(const char *path) { return chdir(path) == 0; }

KRT_BOOLEAN KRT_CreateDirectory(const char *path) { return mkdir(path, 0777) == 0; }

KRT_BOOLEAN KRT_RemoveDirectory(const char *path) { return rmdir(path) == 0; }

}  // extern "C"
