// Runs a test program as a child process and captures what it writes to
// standard output and how it ends.
#pragma once

#include <string>
#include <vector>

struct ChildResult {
  std::string out;  // everything written to standard output
  int status = -1;  // exit status, or 128 + signal number
};

// Runs the program `name` from the test's program folder with `args`.
ChildResult run_program(const std::string &name, const std::vector<std::string> &args = {});
