// Runs a test program as a child process and captures what it writes to
// standard output and how it ends.
#pragma once

#include <string>
#include <vector>

struct ChildResult {
  std::string out;  // everything written to standard output
  int status = -1;  // exit status, or 128 + signal number
};

// Runs the program `name` from the test's program folder with `args`. With
// `timeout_seconds`, a program that has not ended by then is ended by
// SIGALRM (status 128 + 14): a test of a program that might hang names the
// hang instead of waiting for ever.
ChildResult run_program(const std::string &name, const std::vector<std::string> &args = {},
                        unsigned timeout_seconds = 0);
