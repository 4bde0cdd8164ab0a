// What a child program shows when a fault-finding build (without NDEBUG)
// stops it at a broken invariant: the report as its first line, then SIGABRT.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "child.h"

// `kind` and `condition` as the check names them ("heap", "size != 0"). The
// first line is the library's (an emulator may add its own after it).
inline void expect_invariant_report(const ChildResult &r, const std::string &kind,
                                    const std::string &condition) {
  const std::string line = r.out.substr(0, r.out.find('\n') + 1);
  const std::string tail = ": " + condition + "\n";
  EXPECT_EQ(line.rfind(kind + " invariant broken at ", 0), 0u) << r.out;
  ASSERT_GE(line.size(), tail.size()) << r.out;
  EXPECT_EQ(line.substr(line.size() - tail.size()), tail) << r.out;
  EXPECT_EQ(r.status, 128 + SIGABRT);
}
