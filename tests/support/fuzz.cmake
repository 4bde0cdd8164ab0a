# The fuzzer of Printf, included at the end of tests/CMakeLists.txt; it runs
# Printf_sprintf on its own against the model of printf_model.h
# (cmake/KrtFuzzer.cmake builds and bounds it).
krt_fuzzer(NAME printf_fuzz
  SOURCES ${KRT_SOURCE_DIR}/tests/support/fuzz/printf_fuzz.cpp ${KRT_SOURCE_DIR}/support/Printf.cpp
  SEEDS ${KRT_SOURCE_DIR}/tests/support/fuzz/seeds)
