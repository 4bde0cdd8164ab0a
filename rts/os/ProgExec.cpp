// The library module that programs import to run programs and commands. The
// caller's texts are copied first, since running a program splits its
// argument text in place; each copy is one byte longer than its array, so
// that a text that fills its array still ends.
#include <string.h>

#include "krt_iso.h"
#include "krt_os.h"
#include "krt_rts.h"

namespace {

bool initialised = false;

// NULL when no memory is left. An array of no characters (whose address
// may be NULL) gives the empty text.
char *text_copy(const char *text, uint32_t length) {
  void *copy = nullptr;
  if (length == UINT32_MAX) return nullptr;
  KRT_ALLOCATE(&copy, length + 1);
  if (copy == nullptr) return nullptr;
  if (length != 0) memcpy(copy, text, length);
  static_cast<char *>(copy)[length] = '\0';
  return static_cast<char *>(copy);
}

void release(char *copy) {
  if (copy != nullptr) KRT_PFREE(copy);
}

}  // namespace

extern "C" {

KRT_BOOLEAN ProgExec_Execute(const char *program, uint32_t program_length, const char *args,
                             uint32_t args_length, int32_t *exit_code) {
  char *path = text_copy(program, program_length);
  char *words = text_copy(args, args_length);
  const bool ran = path != nullptr && words != nullptr && KRT_Execute(path, words, 0, exit_code) == 0;
  release(words);
  release(path);
  return ran;
}

KRT_BOOLEAN ProgExec_Command(const char *command, uint32_t command_length, int32_t *status) {
  char *line = text_copy(command, command_length);
  const bool ran = line != nullptr && KRT_Command(line, status) == 0;
  release(line);
  return ran;
}

void ProgExec_BEGIN(void) {
  if (initialised) return;
  initialised = true;
  ProgEnv_BEGIN();
}

}  // extern "C"
