// Test binaries start the run-time as a compiled program does before any
// test touches a coroutine, a handler frame or the history.
#include <gtest/gtest.h>

#include "krt_services.h"

#ifdef KRT_SANITIZED
// No leak check at the end of a test binary (ctest lists the tests by
// running each binary, whatever the environment says): it stops the
// program's threads with ptrace, and under the emulator it spins for ever.
extern "C" const char *__asan_default_options() { return "detect_leaks=0"; }
#endif

int main(int argc, char **argv) {
  KRT_Startup(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
