# The installed library as its users see it: the tree is installed into a
# scratch prefix and packaged as a Debian package, and the consumer program is
# built from a copy of its sources, outside this tree, three ways (pkg-config,
# find_package, the unpacked Debian package), then run and its output
# compared. A sanitizer build is not what gets installed: no tests there.
if(KRT_SANITIZE)
  return()
endif()

find_program(KRT_PKG_CONFIG NAMES pkg-config pkgconf REQUIRED)
find_program(KRT_DPKG_DEB dpkg-deb REQUIRED)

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
  -DEXPECTED=${CMAKE_CURRENT_BINARY_DIR}/package/expected.txt
  -DVERSION=${PROJECT_VERSION}
  -DC_COMPILER=${CMAKE_C_COMPILER}
  -DGENERATOR=${CMAKE_GENERATOR}
  -DMAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}
  -DPKG_CONFIG=${KRT_PKG_CONFIG}
  -DDPKG_DEB=${KRT_DPKG_DEB}
  -DCPACK=${CMAKE_CPACK_COMMAND}
  -DEMULATOR=${KRT_EMULATOR})
set(krt_script ${CMAKE_CURRENT_SOURCE_DIR}/package/consume.cmake)

add_test(NAME package.install COMMAND ${krt_consume} -DSTEP=install -P ${krt_script})
add_test(NAME package.pkgconfig COMMAND ${krt_consume} -DSTEP=pkgconfig -P ${krt_script})
add_test(NAME package.find_package COMMAND ${krt_consume} -DSTEP=find_package -P ${krt_script})
add_test(NAME package.deb COMMAND ${krt_consume} -DSTEP=deb -P ${krt_script})
add_test(NAME package.deb_consumer COMMAND ${krt_consume} -DSTEP=deb_consumer -P ${krt_script})
set_tests_properties(package.install PROPERTIES FIXTURES_SETUP krt_installed TIMEOUT 120)
set_tests_properties(package.pkgconfig package.find_package PROPERTIES
                     FIXTURES_REQUIRED krt_installed TIMEOUT 300)
set_tests_properties(package.deb PROPERTIES
                     FIXTURES_REQUIRED krt_installed FIXTURES_SETUP krt_deb TIMEOUT 300)
set_tests_properties(package.deb_consumer PROPERTIES FIXTURES_REQUIRED krt_deb TIMEOUT 600)
