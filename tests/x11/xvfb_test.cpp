// The server fixture when the server does not start: this test binary run
// again as a child, with an Xvfb on its PATH that fails at once.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "child.h"
#include "os/os_util.h"

namespace {

size_t occurrences(const std::string &text, const std::string &part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

}  // namespace

// Two attempts and no more, then every test fails at its start with the
// reason, instead of waiting for a server or being skipped.
TEST(XvfbFixture, AServerThatDoesNotStartIsTriedTwiceThenEveryTestFailsAtOnce) {
  TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  write_file(dir / "Xvfb", "#!/bin/sh\necho started >> " + (dir / "starts") + "\nexit 3\n");
  ASSERT_EQ(chmod((dir / "Xvfb").c_str(), 0755), 0);
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  const std::string path = getenv("PATH") != nullptr ? getenv("PATH") : "";
  setenv("PATH", dir.path().c_str(), 1);
  const ChildResult r = run_program(std::string(self, size_t(n)),
                                    {"--gtest_filter=Accessors.DirectFieldsReadWhatTheMacroReads:"
                                     "Classes.FastSubclassTestsAgreeWithTheMacroAndTheToolkit"});
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(read_file(dir / "starts"), "started\nstarted\n");
  const std::string reason = "exited with status 3 before giving a display number";
  EXPECT_EQ(occurrences(r.out, "Xvfb did not start in 2 attempts: " + reason + "; " + reason + "\n"), 2u)
      << r.out;
  EXPECT_EQ(occurrences(r.out, "[  FAILED  ] Accessors.DirectFieldsReadWhatTheMacroReads ("), 1u);
  EXPECT_EQ(occurrences(r.out, "[  FAILED  ] Classes.FastSubclassTestsAgreeWithTheMacroAndTheToolkit ("), 1u);
  EXPECT_EQ(r.status, 1);
}
