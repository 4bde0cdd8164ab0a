# The STABS reader's fuzzer (cmake/KrtFuzzer.cmake), on an input file of its
# own; its seeds are made by core/stabs.cmake.
krt_fuzzer(NAME stabs_fuzz
  SOURCES ${KRT_SOURCE_DIR}/rts/core/xruSTABS.cpp ${KRT_SOURCE_DIR}/tests/core/fuzz/stabs_fuzz.cpp
  SEEDS ${KRT_BINARY_DIR}/tests/core/stabs_fuzz_seeds)
