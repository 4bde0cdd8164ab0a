# The installed library as its users see it: the tree is installed into a
# scratch prefix and packaged as a Debian package, and the consumer program is
# built from a copy of its sources, outside this tree, three ways (pkg-config,
# find_package, the unpacked Debian package), then run and its output
# compared; a program that links x11macros likewise, where it is built. And
# the library alone: a copy of the source tree configured with every
# optional dependency hidden, built, installed and uninstalled, and the
# consumer built against that install (package.library_only.*). A sanitizer
# build is not what gets installed: no tests there. (consume.cmake has the
# steps.)
if(KRT_SANITIZE)
  return()
endif()

# The tools of the tests that need more than CMake: without them those
# tests are left out, saying so.
find_program(KRT_PKG_CONFIG NAMES pkg-config pkgconf)
find_program(KRT_DPKG_DEB dpkg-deb)
find_program(KRT_GIT git)
if(NOT KRT_PKG_CONFIG)
  message(STATUS "krt: package.pkgconfig and the tests that need pkg-config left out: "
                 "pkg-config not found (install pkgconf)")
endif()
if(NOT KRT_DPKG_DEB)
  message(STATUS "krt: package.deb and package.deb_consumer left out: dpkg-deb not found")
endif()
# Where pkg-config finds the system's i386 files (xt, x11, xft for
# krt-x11macros).
set(krt_system_pc_dirs /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/pkgconfig /usr/share/pkgconfig)
list(JOIN krt_system_pc_dirs ":" krt_system_pc_dirs)

math(EXPR KRT_VERSION_NUMBER
     "${PROJECT_VERSION_MAJOR} * 10000 + ${PROJECT_VERSION_MINOR} * 100 + ${PROJECT_VERSION_PATCH}")
configure_file(package/consumer/expected.txt.in package/expected.txt @ONLY)

set(krt_scratch ${CMAKE_BINARY_DIR}/package-tests)
set(krt_consume
  ${CMAKE_COMMAND}
  -DBUILD_DIR=${CMAKE_BINARY_DIR}
  -DSCRATCH=${krt_scratch}
  -DPREFIX=${krt_scratch}/prefix
  -DDEB_ROOT=${krt_scratch}/deb/root
  -DCONSUMER=${CMAKE_CURRENT_SOURCE_DIR}/package/consumer
  -DX11CONSUMER=${CMAKE_CURRENT_SOURCE_DIR}/package/x11consumer
  -DX11MACROS=${KRT_BUILD_X11MACROS}
  -DFREETYPE_DIR=${KRT_FREETYPE_INCLUDE_DIR}
  -DSYSTEM_PC_DIRS=${krt_system_pc_dirs}
  -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
  -DGIT=${KRT_GIT}
  -DEXPECTED=${CMAKE_CURRENT_BINARY_DIR}/package/expected.txt
  -DVERSION=${PROJECT_VERSION}
  -DC_COMPILER=${CMAKE_C_COMPILER}
  -DCXX_COMPILER=${CMAKE_CXX_COMPILER}
  -DGENERATOR=${CMAKE_GENERATOR}
  -DMAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}
  -DPKG_CONFIG=${KRT_PKG_CONFIG}
  -DDPKG_DEB=${KRT_DPKG_DEB}
  -DCPACK=${CMAKE_CPACK_COMMAND}
  -DEMULATOR=${KRT_EMULATOR})
set(krt_script ${CMAKE_CURRENT_SOURCE_DIR}/package/consume.cmake)

# krt_package_test(STEP [properties...])
function(krt_package_test step)
  add_test(NAME package.${step} COMMAND ${krt_consume} -DSTEP=${step} -P ${krt_script})
  set_tests_properties(package.${step} PROPERTIES ${ARGN})
endfunction()

krt_package_test(install FIXTURES_SETUP krt_installed TIMEOUT 120)
krt_package_test(find_package FIXTURES_REQUIRED krt_installed TIMEOUT 300)
krt_package_test(find_package_cxx FIXTURES_REQUIRED krt_installed TIMEOUT 300)
krt_package_test(refuse_wide_cxx FIXTURES_REQUIRED krt_installed TIMEOUT 300)
if(KRT_PKG_CONFIG)
  krt_package_test(pkgconfig FIXTURES_REQUIRED krt_installed TIMEOUT 300)
  if(KRT_BUILD_X11MACROS)
    krt_package_test(x11macros FIXTURES_REQUIRED krt_installed TIMEOUT 300)
  endif()
endif()
if(KRT_DPKG_DEB AND KRT_PKG_CONFIG)
  krt_package_test(deb FIXTURES_REQUIRED krt_installed FIXTURES_SETUP krt_deb TIMEOUT 300)
  krt_package_test(deb_consumer FIXTURES_REQUIRED krt_deb TIMEOUT 600)
endif()

# The library alone: configure (some 10 s), build with two jobs and install
# (a minute or two on a loaded machine), consumers, uninstall.
krt_package_test(lib_configure FIXTURES_SETUP krt_lib_configured TIMEOUT 600)
krt_package_test(lib_install FIXTURES_REQUIRED krt_lib_configured FIXTURES_SETUP krt_lib_installed
                 TIMEOUT 1200)
krt_package_test(lib_uninstall FIXTURES_REQUIRED krt_lib_configured
                 FIXTURES_CLEANUP krt_lib_installed TIMEOUT 120)
if(KRT_PKG_CONFIG)
  krt_package_test(lib_consumer FIXTURES_REQUIRED krt_lib_installed TIMEOUT 600)
endif()
