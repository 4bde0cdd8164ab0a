// Runs a test program as a child process and captures what it writes to
// standard output and how it ends.
#pragma once

#include <string>
#include <vector>

struct ChildResult {
  std::string out;  // everything written to standard output
  int status = -1;  // exit status, or 128 + signal number
};

// Runs the program `name` from the test's program folder with `args`. A
// program that may hang is given `seconds` to end: then SIGALRM ends it
// (status 142).
ChildResult run_program(const std::string &name, const std::vector<std::string> &args = {},
                        unsigned seconds = 0);
