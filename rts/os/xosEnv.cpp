// Environment variables and the program's own name.
#include <stdlib.h>
#include <string.h>

#include "krt_os.h"
#include "krt_rts.h"

namespace {

const char EmptyName[1] = {'\0'};

}  // namespace

extern "C" {

uint32_t KRT_EnvStringLength(const char *name) {
  const char *value = getenv(name);
  return value == nullptr ? 0 : uint32_t(strlen(value));
}

// An unset variable leaves the array untouched; a value as long as the
// array, or longer (cut), is stored without a terminator.
void KRT_EnvString(const char *name, char *value, uint32_t length) {
  const char *v = getenv(name);
  if (v == nullptr) return;
  uint32_t n = 0;
  while (n < length && v[n] != '\0') {
    value[n] = v[n];
    n++;
  }
  if (n < length) value[n] = '\0';
}

const char *KRT_GetProgramName(void) {
  if (KRT_argc == 0 || KRT_argv == nullptr || KRT_argv[0] == nullptr) return EmptyName;
  return KRT_argv[0];
}

}  // extern "C"
