// Running another program with an argument text, or a command line through
// the platform's command interpreter.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>

#include "krt_os.h"
#include "xosHandle.h"

namespace {

// Slot 0 is the path, then at most 254 words, then the terminating NULL.
constexpr int VECTOR_SLOTS = KRT_EXEC_MAX_WORDS + 2;

inline bool is_separator(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Splits text into words in place: codes up to 32 separate words, every
// other code (128 and above too) belongs to one; the separator right after
// a word becomes its NUL. No shell reads the text: quotes and other
// special characters are plain characters of a word. False when the text
// has more words than the vector holds; nothing may then run.
bool split(char *text, char *vector[VECTOR_SLOTS]) {
  int n = 1;
  char *c = text;
  for (;;) {
    while (*c != '\0' && is_separator(*c)) c++;
    if (*c == '\0') break;
    if (n > KRT_EXEC_MAX_WORDS) return false;
    vector[n++] = c;
    while (*c != '\0' && !is_separator(*c)) c++;
    if (*c == '\0') break;
    *c++ = '\0';
  }
  vector[n] = nullptr;
  return true;
}

}  // namespace

extern "C" {

int32_t KRT_Execute(const char *path, char *args, int32_t overlay, int32_t *status) {
  char *vector[VECTOR_SLOTS];
  if (!split(args, vector)) return E2BIG;
  vector[0] = const_cast<char *>(path);
  const int32_t r = KRT_exec(path, vector, overlay);
  if (r < 0) return errno;
  *status = r;
  return 0;
}

// Running the line through the command interpreter is the point of this
// entry: the line is the caller's to trust. The status is undecoded, as
// the platform's system returns it. The streams are written out first, as
// for a program started directly.
int32_t KRT_Command(const char *command, int32_t *status) {
  krt::flush_stream(nullptr);
  const int r = system(command);
  if (r < 0) return errno;
  *status = r;
  return 0;
}

}  // extern "C"
