// The lines the library prints for a procedure history and an execution
// profile, as the tests expect them.
#pragma once

#include <cstdio>
#include <string>

inline std::string history_line(const char *name, int line) {
  char buf[64];
  snprintf(buf, sizeof buf, "%-18.18s %4d\n", name, line);
  return buf;
}

inline std::string profile_line(const char *name, long calls, double self, double total) {
  char buf[128];
  snprintf(buf, sizeof buf, "%-32.32s %10ld %6.2f %6.2f\n", name, calls, self, total);
  return buf;
}
