# The optional parts of the build. The libraries rts and rtsupport need only
# the compiler, CMake and Ninja; every other part needs more, and is an
# option that follows what this machine has: ON when everything the part
# needs is found, OFF otherwise, with a line saying what was left out and
# why. An option the user sets is kept: OFF leaves the part out, ON fails
# the configure when something it needs is missing.
#
#   BUILD_TESTING               the tests: GoogleTest for i386
#   KRT_BUILD_FUZZERS           the fuzzers' runs, as tests: the tests, clang
#                               with libFuzzer for i386; not in sanitizer builds
#   KRT_BUILD_X11MACROS         x11macros and the Motif demo: Motif, Xt, X11
#                               and freetype2's headers for i386
#   KRT_BUILD_WINDOWS_SAMPLES   mousetest.exe and the sample DLLs: the
#                               mingw-w64 cross compilers for i686 and x86-64
#   KRT_BUILD_BENCHMARKS        the benchmarks: Google Benchmark and libgc for
#                               i386; not in sanitizer builds
#
# An option left at the value chosen here is chosen again at every
# configure, so installing what was missing and configuring again brings
# the part in. (KRT_AUTO_<option> remembers the value chosen here; a value
# that differs from it was set by the user.)

# krt_optional(OPTION DOC text WHAT text [AVAILABLE var] [MISSING text...])
# decides OPTION; AVAILABLE names a variable that is true when the part can
# be built (without it, the part can be built when nothing is MISSING),
# MISSING says what is missing and how to get it when not.
function(krt_optional option)
  cmake_parse_arguments(PARSE_ARGV 1 O "" "DOC;WHAT;AVAILABLE" "MISSING")
  string(JOIN "; " missing ${O_MISSING})
  if(NOT O_AVAILABLE)
    set(O_AVAILABLE krt_nothing_missing)
    set(krt_nothing_missing TRUE)
    if(O_MISSING)
      set(krt_nothing_missing FALSE)
    endif()
  endif()
  set(auto KRT_AUTO_${option})
  if(NOT DEFINED CACHE{${option}}
     OR (DEFINED CACHE{${auto}} AND "$CACHE{${option}}" STREQUAL "$CACHE{${auto}}"))
    if(${O_AVAILABLE})
      set(value ON)
    else()
      set(value OFF)
      message(STATUS "krt: ${O_WHAT} left out: ${missing}. "
                     "Install what is missing, or set ${option}=OFF to leave it out on purpose.")
    endif()
    set(${option} ${value} CACHE BOOL "${O_DOC}" FORCE)
    set(${auto} ${value} CACHE INTERNAL "")
  else()
    unset(${auto} CACHE)
    set_property(CACHE ${option} PROPERTY TYPE BOOL)
    set_property(CACHE ${option} PROPERTY HELPSTRING "${O_DOC}")
    if(NOT ${option})
      message(STATUS "krt: ${O_WHAT} left out: ${option} is OFF")
    elseif(NOT ${O_AVAILABLE})
      message(FATAL_ERROR "${option} is ON, but ${O_WHAT} cannot be built: ${missing}. "
                          "Install what is missing, or configure with -D${option}=OFF.")
    endif()
  endif()
endfunction()

# ---- The tests: GoogleTest ----
find_package(GTest QUIET)
krt_optional(BUILD_TESTING
  DOC "Build the tests (needs GoogleTest for i386)"
  WHAT "the tests" AVAILABLE GTest_FOUND
  MISSING "GoogleTest for i386 not found (install libgtest-dev:i386)")

# ---- The fuzzers: clang++ that links an i386 libFuzzer program ----
# Asked of the compiler itself: the fuzzer run-time is a package of its own.
set(krt_fuzzers_missing "")
if(NOT BUILD_TESTING)
  list(APPEND krt_fuzzers_missing "their runs are tests, and the tests are left out")
endif()
if(KRT_SANITIZE)
  list(APPEND krt_fuzzers_missing
       "a sanitizer build (KRT_SANITIZE) builds none: they run in the plain build")
endif()
find_program(KRT_CLANGXX clang++)
if(NOT KRT_CLANGXX OR NOT EXISTS "${KRT_CLANGXX}")
  list(APPEND krt_fuzzers_missing "clang++ not found (install clang and libclang-rt-14-dev)")
elseif(NOT krt_fuzzers_missing)
  if(NOT DEFINED CACHE{KRT_CLANG_FUZZES_I386} OR NOT KRT_CLANG_FUZZES_I386)
    set(probe ${PROJECT_BINARY_DIR}/CMakeFiles/krt_fuzzer_probe)
    file(WRITE ${probe}/probe.cpp
      "#include <cstddef>\n#include <cstdint>\n"
      "extern \"C\" int LLVMFuzzerTestOneInput(const uint8_t *, size_t) { return 0; }\n")
    execute_process(COMMAND ${KRT_CLANGXX} -m32 -fsanitize=fuzzer probe.cpp -o probe
                    WORKING_DIRECTORY ${probe} RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
    if(status EQUAL 0)
      set(KRT_CLANG_FUZZES_I386 ON CACHE INTERNAL "")
    else()
      set(KRT_CLANG_FUZZES_I386 OFF CACHE INTERNAL "")
    endif()
  endif()
  if(NOT KRT_CLANG_FUZZES_I386)
    list(APPEND krt_fuzzers_missing
         "${KRT_CLANGXX} cannot link an i386 fuzzer (install libclang-rt-14-dev)")
  endif()
endif()
krt_optional(KRT_BUILD_FUZZERS
  DOC "Build the fuzzers and run them as tests (needs the tests, and clang with libFuzzer for i386)"
  WHAT "the fuzzers" MISSING ${krt_fuzzers_missing})

# ---- x11macros: Motif and the X libraries (cmake/krtMotif.cmake) ----
include(${CMAKE_CURRENT_LIST_DIR}/krtMotif.cmake)
krt_optional(KRT_BUILD_X11MACROS
  DOC "Build x11macros and the Motif demo (needs Motif, Xt, X11 and freetype2 for i386)"
  WHAT "x11macros (and the Motif demo)" AVAILABLE krt_Motif_FOUND MISSING ${krt_Motif_MISSING})

# ---- The Windows samples: the mingw-w64 cross compilers ----
set(krt_windows_missing "")
# krt_mingw_tool(VAR PROGRAM PACKAGE): finds a tool of the cross toolchain.
function(krt_mingw_tool var program package)
  find_program(${var} ${program})
  if(NOT ${var} OR NOT EXISTS "${${var}}")
    set(krt_windows_missing ${krt_windows_missing} "${program} not found (install ${package})"
        PARENT_SCOPE)
  endif()
endfunction()
krt_mingw_tool(KRT_MINGW_GCC_i686 i686-w64-mingw32-gcc gcc-mingw-w64-i686)
krt_mingw_tool(KRT_MINGW_GCC_x86_64 x86_64-w64-mingw32-gcc gcc-mingw-w64-x86-64)
krt_mingw_tool(KRT_MINGW_OBJDUMP i686-w64-mingw32-objdump binutils-mingw-w64-i686)
krt_optional(KRT_BUILD_WINDOWS_SAMPLES
  DOC "Build the Windows samples (needs the mingw-w64 cross compilers for i686 and x86-64)"
  WHAT "the Windows samples" MISSING ${krt_windows_missing})

# ---- The benchmarks: Google Benchmark, and libgc for the peer collector ----
set(krt_bench_missing "")
if(KRT_SANITIZE)
  list(APPEND krt_bench_missing "a sanitizer build (KRT_SANITIZE) measures nothing worth having")
endif()
find_package(benchmark QUIET)
if(NOT benchmark_FOUND)
  list(APPEND krt_bench_missing "Google Benchmark for i386 not found (install libbenchmark-dev:i386)")
endif()
find_library(GC_LIB gc)
find_path(GC_INCLUDE_DIR gc.h)
if(NOT GC_LIB OR NOT EXISTS "${GC_LIB}" OR NOT GC_INCLUDE_DIR)
  list(APPEND krt_bench_missing "libgc for i386 not found (install libgc-dev:i386)")
endif()
krt_optional(KRT_BUILD_BENCHMARKS
  DOC "Build the benchmarks (needs Google Benchmark and libgc for i386; not with sanitizers)"
  WHAT "the benchmarks" MISSING ${krt_bench_missing})
