// Test binaries start the run-time as a compiled program does before any
// test touches a coroutine, a handler frame or the history.
#include <gtest/gtest.h>

#include "krt_services.h"

int main(int argc, char **argv) {
  KRT_Startup(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
