// libFuzzer target of the two entries that take text from outside and
// write into fixed room: KRT_Execute's splitting of an argument text into
// the 256-slot vector, and KRT_FullName's building of an absolute name in
// the caller's array. The first input byte chooses the entry.
//
// KRT_Execute runs with overlay 1 and a program that does not exist, so
// the split happens and the exec fails without starting anything. Every
// change to the text is checked: only a separator right after a word may
// become NUL, and E2BIG comes exactly when there are more than 254 words.
// KRT_FullName writes into an array allocated to its exact length; the
// result is the empty string, or the expected name, terminated when there
// is room.
#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "krt_os.h"

namespace {

bool is_separator(unsigned char c) { return c <= ' '; }

void check_execute(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  text.resize(strlen(text.c_str()));  // the text ends at its NUL
  const std::string before = text;
  int words = 0;
  for (size_t i = 0; i < before.size(); i++)
    if (!is_separator(before[i]) && (i == 0 || is_separator(before[i - 1]))) words++;

  int32_t status = 12345;
  const int32_t r = KRT_Execute("/nonexistent/krt-fuzz", text.data(), 1, &status);
  if (status != 12345) abort();
  if (words > KRT_EXEC_MAX_WORDS ? r != E2BIG : r != ENOENT) abort();
  for (size_t i = 0; i < before.size(); i++) {
    if (text[i] == before[i]) continue;
    const bool after_word = i > 0 && !is_separator(before[i - 1]);
    if (text[i] != '\0' || !is_separator(before[i]) || !after_word) abort();
  }
}

void check_full_name(const uint8_t *data, size_t size) {
  if (size < 2) return;
  const uint32_t length = (uint32_t(data[0]) << 8 | data[1]) % 8200;
  std::string name(reinterpret_cast<const char *>(data + 2), size - 2);
  name.resize(strlen(name.c_str()));
  char cwd[8200];
  if (getcwd(cwd, sizeof cwd) == nullptr) abort();

  char *out = static_cast<char *>(malloc(length == 0 ? 1 : length));
  memset(out, '#', length == 0 ? 1 : length);
  KRT_FullName(out, length, name.c_str());
  if (length == 0) {
    if (out[0] != '#') abort();
  } else if (out[0] != '\0') {
    std::string expected = name[0] == '/' ? name : std::string(cwd) + "/" + name;
    if (name[0] != '/' && strlen(cwd) + 1 > length) expected = "/" + name;
    if (expected.size() > length || memcmp(out, expected.data(), expected.size()) != 0) abort();
    if (expected.size() < length && out[expected.size()] != '\0') abort();
  }
  free(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  if (data[0] % 2 == 0) check_execute(data + 1, size - 1);
  else check_full_name(data + 1, size - 1);
  return 0;
}
