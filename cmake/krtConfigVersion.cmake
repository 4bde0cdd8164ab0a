# Whether find_package(krt [VERSION]) may take this package:
# - the same major and minor version as the one asked for, since before 1.0
#   a minor step may change the record layouts that generated code is
#   compiled against (krtConfigVersionSameMinor.cmake, made by CMake);
# - a project that builds for i386: every C and C++ compiler it has enabled
#   makes 32-bit code. A project of C and C++ needs -m32 for both languages
#   (or a toolchain file that gives it to both); the version shown when
#   the package is turned down says which compiler makes 64-bit code.
include("${CMAKE_CURRENT_LIST_DIR}/krtConfigVersionSameMinor.cmake")

set(krt_wide_languages "")
set(krt_checked_language FALSE)
foreach(krt_language C CXX)
  if(DEFINED CMAKE_${krt_language}_SIZEOF_DATA_PTR)
    set(krt_checked_language TRUE)
    if(NOT CMAKE_${krt_language}_SIZEOF_DATA_PTR STREQUAL "4")
      list(APPEND krt_wide_languages ${krt_language})
    endif()
  endif()
endforeach()
if(NOT krt_checked_language AND DEFINED CMAKE_SIZEOF_VOID_P
   AND NOT CMAKE_SIZEOF_VOID_P STREQUAL "4")
  set(PACKAGE_VERSION "${PACKAGE_VERSION} (i386; this project builds for 64 bits)")
  set(PACKAGE_VERSION_UNSUITABLE TRUE)
endif()
if(krt_wide_languages)
  string(REPLACE "CXX" "C++" krt_names "${krt_wide_languages}")
  list(TRANSFORM krt_wide_languages REPLACE "(.+)" "CMAKE_\\1_FLAGS" OUTPUT_VARIABLE krt_flags)
  string(REPLACE ";" " and " krt_names "${krt_names}")
  string(REPLACE ";" " and " krt_flags "${krt_flags}")
  set(PACKAGE_VERSION "${PACKAGE_VERSION} (i386; this project's ${krt_names} code is built for 64 bits: add -m32 to ${krt_flags}, or configure with a toolchain file for i686)")
  set(PACKAGE_VERSION_UNSUITABLE TRUE)
endif()
unset(krt_wide_languages)
unset(krt_checked_language)
unset(krt_language)
unset(krt_names)
unset(krt_flags)
