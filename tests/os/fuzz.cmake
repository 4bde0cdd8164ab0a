# The fuzzer of the operating-system entries that take outside text
# (KRT_Execute's splitting, KRT_FullName), included at the end of
# tests/CMakeLists.txt; cmake/KrtFuzzer.cmake builds and bounds it.
set(os_src ${KRT_SOURCE_DIR}/rts/os)
krt_fuzzer(NAME os_fuzz
  SOURCES ${os_src}/xosExec.cpp ${os_src}/krtLib.cpp ${os_src}/xosFS.cpp ${os_src}/xosDirs.cpp
          ${os_src}/xosTime.cpp ${KRT_SOURCE_DIR}/tests/os/fuzz/os_fuzz.cpp
  SEEDS ${KRT_SOURCE_DIR}/tests/os/fuzz/seeds)
