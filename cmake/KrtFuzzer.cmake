# The fuzzers: tests/fuzz is a project of their own, built with clang for
# i686 (cmake/i686-linux-clang.cmake) as an external project of this build,
# when KRT_BUILD_FUZZERS is on (plain builds only: cmake/KrtOptions.cmake);
# krt_fuzzer(NAME n SOURCES ... [SEEDS dir...]) in tests/*/fuzz.cmake
# declares a fuzzer there and registers its run here as a test. Every run
# goes under AddressSanitizer: on a host that runs i386 code natively for
# KRT_FUZZ_SECONDS; under a user-mode emulator for a fixed number of inputs
# (bounded in time as well), so that it always ends, and without the leak
# checks (after each input and at the end), which stop the program's
# threads with ptrace and spin for ever where the emulator runs them. The
# emulator keeps to the 3 GiB the sanitizer takes the address space to have
# there (tests/CMakeLists.txt says why). The corpus grows in the
# build folder.
include(ExternalProject)
set(KRT_FUZZ_SECONDS 20 CACHE STRING "Seconds each fuzzer runs on a native host")
set(KRT_FUZZ_RUNS 20000 CACHE STRING "Inputs each fuzzer runs under emulation")
set(KRT_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(KRT_BINARY_DIR ${PROJECT_BINARY_DIR})
set(KRT_FUZZ_DIR ${PROJECT_BINARY_DIR}/fuzz)
set(KRT_FUZZING ${KRT_BUILD_FUZZERS})
if(KRT_FUZZING)
  ExternalProject_Add(krt_fuzzers
    SOURCE_DIR ${PROJECT_SOURCE_DIR}/tests/fuzz
    BINARY_DIR ${KRT_FUZZ_DIR}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/i686-linux-clang.cmake
               -DCMAKE_BUILD_TYPE=RelWithDebInfo
    BUILD_ALWAYS ON
    INSTALL_COMMAND "")
endif()

function(krt_fuzzer)
  cmake_parse_arguments(F "" "NAME" "SOURCES;SEEDS" ${ARGN})
  if(NOT KRT_FUZZING)
    return()
  endif()
  set(fuzzer ${KRT_FUZZ_DIR}/${F_NAME})
  set(corpus ${KRT_FUZZ_DIR}/${F_NAME}_corpus)
  file(MAKE_DIRECTORY ${corpus})
  # (not a target of this project, so the emulator that starts test
  # programs is named here)
  if(KRT_EMULATED)
    # The i386 libFuzzer lists folders with the 32-bit readdir, which the
    # emulator fails with EOVERFLOW on large file systems: the seeds are
    # named one by one instead.
    add_test(NAME ${F_NAME}
      COMMAND sh -c "seeds=$(find \"$@\" -type f 2>/dev/null | paste -sd, -); exec env ASAN_OPTIONS=detect_leaks=0 QEMU_RESERVED_VA=0xc0000000 ${KRT_EMULATOR} ${fuzzer} -detect_leaks=0 -runs=${KRT_FUZZ_RUNS} -max_total_time=300 -print_final_stats=1 \${seeds:+-seed_inputs=\$seeds} ${corpus}"
              fuzz ${F_SEEDS})
  else()
    add_test(NAME ${F_NAME}
      COMMAND ${fuzzer} -max_total_time=${KRT_FUZZ_SECONDS} -print_final_stats=1 ${corpus} ${F_SEEDS})
  endif()
  set_tests_properties(${F_NAME} PROPERTIES TIMEOUT 400)
endfunction()
