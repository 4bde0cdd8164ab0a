// Helpers of the operating-system tests: a temporary directory that is
// removed with everything in it, whole-file reads and writes, files at the
// limits (sparse files of any length, modification times of any width), the
// time zone for one test, and the path of a child program built beside the
// test binary.
#pragma once

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "krt_os.h"

// Removes name in the folder dir (a descriptor, or AT_FDCWD) and everything
// below it, relative to each folder, so that no path grows beyond PATH_MAX.
// Nothing is examined: the tests are built with the 32-bit file interface,
// whose stat fails on the files larger than 2 GiB or changed after 2038
// that some tests make.
inline void remove_below(int dir, const char *name) {
  if (unlinkat(dir, name, 0) == 0 || errno != EISDIR) return;
  const int fd = openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (fd >= 0) {
    DIR *d = fdopendir(fd);
    if (d == nullptr) {
      close(fd);
    } else {
      std::vector<std::string> names;
      while (const struct dirent64 *e = readdir64(d)) {
        const std::string entry = e->d_name;
        if (entry != "." && entry != "..") names.push_back(entry);
      }
      for (const std::string &entry : names) remove_below(dirfd(d), entry.c_str());
      closedir(d);
    }
  }
  unlinkat(dir, name, AT_REMOVEDIR);
}

inline void remove_tree(const std::string &path) { remove_below(AT_FDCWD, path.c_str()); }

class TempDir {
 public:
  // In base, a folder that must exist.
  explicit TempDir(const std::string &base = "/tmp") {
    std::string pattern = base + "/krt_os_XXXXXX";
    path_ = mkdtemp(pattern.data()) != nullptr ? pattern : "";
  }
  ~TempDir() {
    if (!path_.empty()) remove_tree(path_);
  }
  const std::string &path() const { return path_; }
  std::string operator/(const std::string &name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void write_file(const std::string &path, const std::string &data) {
  FILE *f = fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  fwrite(data.data(), 1, data.size(), f);
  fclose(f);
}

// The whole file, or "<missing>" when it cannot be opened.
inline std::string read_file(const std::string &path) {
  FILE *f = fopen(path.c_str(), "rb");
  if (f == nullptr) return "<missing>";
  std::string data;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
  fclose(f);
  return data;
}

// The first length bytes of the file, or "<missing>".
inline std::string read_file_head(const std::string &path, size_t length) {
  FILE *f = fopen64(path.c_str(), "rb");
  if (f == nullptr) return "<missing>";
  std::string data(length, '\0');
  data.resize(fread(data.data(), 1, length, f));
  fclose(f);
  return data;
}

// A sparse file of the given length that starts with head: it takes no
// room on the disk however long it is.
inline bool make_sparse(const std::string &path, int64_t length, const std::string &head = "") {
  FILE *f = fopen64(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = fwrite(head.data(), 1, head.size(), f) == head.size();
  return fclose(f) == 0 && written && truncate64(path.c_str(), length) == 0;
}

// The file's length and modification time as the file system keeps them,
// at their full width.
inline int64_t stored_length(const std::string &path) {
  struct statx st;
  return statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_SIZE, &st) == 0 ? int64_t(st.stx_size) : -1;
}

inline bool stored_mtime(const std::string &path, int64_t *seconds) {
  struct statx st;
  if (statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_MTIME, &st) != 0) return false;
  *seconds = st.stx_mtime.tv_sec;
  return true;
}

// Sets the modification time to any 64-bit time, through the system call
// that takes one; false when the file system did not keep exactly that time
// (ext4 keeps 1901-12-13 to 2446, a tmpfs any time).
inline bool set_mtime(const std::string &path, int64_t seconds) {
  const int64_t times[4] = {0, UTIME_OMIT, seconds, 0};  // two 64-bit timespecs
  int64_t kept = 0;
  return syscall(SYS_utimensat_time64, AT_FDCWD, path.c_str(), times, 0) == 0 && stored_mtime(path, &kept) &&
         kept == seconds;
}

// A folder on a file system that keeps any modification time: a tmpfs when
// there is one.
inline std::string any_time_base() { return access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp"; }

// Sets TZ for one test and puts the old value back.
class Zone {
 public:
  explicit Zone(const char *tz) {
    const char *old = getenv("TZ");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~Zone() {
    if (had_) setenv("TZ", old_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

inline std::string ymdhms(const KRT_DateTime &t) {
  char b[64];
  snprintf(b, sizeof b, "%04u-%02u-%02u %02u:%02u:%02u", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return b;
}

inline std::string program_path(const std::string &name) {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return name;
  const std::string path(self, size_t(n));
  return path.substr(0, path.rfind('/')) + "/" + name;
}

// Child programs of this folder are i386 programs that execv can start only
// where the kernel runs them (natively or through binfmt_misc).
inline bool programs_need_emulator() {
  const char *e = getenv("KRT_TEST_EMULATOR");
  return e != nullptr && *e != '\0';
}

// Runs body in a child process that has given up root (user and group
// 65534), or as it is when the tests do not run as root: what a user
// without privileges meets. The child's exit code, -1 when it did not exit.
template <class Body>
int as_unprivileged(Body body) {
  fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(125);
    _exit(body());
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
