// Captures what the code under test writes to standard output.
#pragma once

#include <stdio.h>
#include <unistd.h>

#include <string>

class StdoutCapture {
 public:
  StdoutCapture() {
    fflush(stdout);
    file_ = tmpfile();
    saved_ = dup(1);
    dup2(fileno(file_), 1);
  }
  ~StdoutCapture() { finish(); }

  // Stops capturing and returns everything written since construction.
  std::string finish() {
    if (saved_ >= 0) {
      fflush(stdout);
      dup2(saved_, 1);
      close(saved_);
      saved_ = -1;
      rewind(file_);
      char buf[4096];
      size_t n;
      while ((n = fread(buf, 1, sizeof buf, file_)) > 0) text_.append(buf, n);
      fclose(file_);
    }
    return text_;
  }

 private:
  FILE *file_ = nullptr;
  int saved_ = -1;
  std::string text_;
};
