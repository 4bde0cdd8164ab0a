# The library modules' fuzzers, included at the end of tests/CMakeLists.txt:
# FormStr (the scanner, and printing), the O2Strings operations and xrFName,
# each run on its own with the stand-ins of fuzz/fuzz_support.cpp and checked
# against the models of models.h (cmake/KrtFuzzer.cmake).
set(lib_src ${KRT_SOURCE_DIR}/tests/lib)
set(lib_common ${lib_src}/fuzz/fuzz_support.cpp ${KRT_SOURCE_DIR}/rts/arith/xrStrings.cpp)
krt_fuzzer(NAME formstr_fuzz
  SOURCES ${lib_src}/fuzz/formstr_fuzz.cpp ${KRT_SOURCE_DIR}/rts/lib/FormStr.cpp
          ${KRT_SOURCE_DIR}/support/FormOut.cpp ${lib_common})
krt_fuzzer(NAME o2strings_fuzz
  SOURCES ${lib_src}/fuzz/o2strings_fuzz.cpp ${KRT_SOURCE_DIR}/rts/lib/O2Strings.cpp ${lib_common})
krt_fuzzer(NAME fname_fuzz
  SOURCES ${lib_src}/fuzz/fname_fuzz.cpp ${KRT_SOURCE_DIR}/rts/lib/xrFName.cpp
          ${KRT_SOURCE_DIR}/support/FileNamePlatform.cpp ${lib_common})
