// Helpers of the operating-system tests: a temporary directory that is
// removed with everything in it, whole-file reads and writes, and the path
// of a child program built beside the test binary.
#pragma once

#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/krt_os_XXXXXX";
    path_ = mkdtemp(pattern) != nullptr ? pattern : "";
  }
  ~TempDir() {
    if (!path_.empty())
      nftw(path_.c_str(), [](const char *p, const struct stat *, int, struct FTW *) { return remove(p); },
           16, FTW_DEPTH | FTW_PHYS);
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
