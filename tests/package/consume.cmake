# One step of the package tests (cmake -P, STEP=...); package.cmake passes
# the folders and tools.
#   install       cmake --install into PREFIX; the files a user needs are there
#   pkgconfig     consumer built with the flags of `pkg-config krt` from PREFIX
#   find_package  consumer built by CMake with find_package(krt) from PREFIX
#   deb           cpack builds the Debian package: its fields, and its files are
#                 the installed tree under /usr; dpkg -x unpacks it to DEB_ROOT
#   deb_consumer  consumer built both ways from the unpacked package
# Each consumer build starts from a copy of the consumer's sources, may take
# headers and archives only from the tree under test, and its program must
# print exactly EXPECTED and end with status 0.
cmake_minimum_required(VERSION 3.24)
file(MAKE_DIRECTORY ${SCRATCH})

function(fail)
  string(JOIN "" text ${ARGN})
  message(FATAL_ERROR "${text}")
endfunction()

# run(OUT var ARGS...): runs a command, fails the test unless it succeeds.
function(run)
  cmake_parse_arguments(R "" "OUT;DIR" "" ${ARGN})
  if(NOT R_DIR)
    set(R_DIR ${SCRATCH})
  endif()
  execute_process(COMMAND ${R_UNPARSED_ARGUMENTS} WORKING_DIRECTORY ${R_DIR}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 240)
  if(NOT status EQUAL 0)
    string(JOIN " " command ${R_UNPARSED_ARGUMENTS})
    fail("${command}\nfailed (${status}):\n${out}${err}")
  endif()
  if(R_OUT)
    set(${R_OUT} "${out}" PARENT_SCOPE)
  endif()
endfunction()

# The files of a tree, relative to it, sorted.
function(tree_files var root)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${root} ${root}/*)
  list(SORT files)
  set(${var} "${files}" PARENT_SCOPE)
endfunction()

# Every include folder, library folder and archive named in TEXT (compiler
# flags or a build log) must lie inside ROOT.
function(check_paths text root)
  file(REAL_PATH ${root} root)
  string(REGEX MATCHALL "(-I|-isystem |-L)[^ \n]+|[^ \n]+\\.a( |\n|$)" paths "${text}")
  if(NOT paths)
    fail("no include or library paths in:\n${text}")
  endif()
  foreach(p ${paths})
    string(REGEX REPLACE "^(-I|-isystem |-L)" "" p "${p}")
    string(STRIP "${p}" p)
    file(REAL_PATH ${p} real)
    string(FIND "${real}/" "${root}/" at)
    if(NOT at EQUAL 0)
      fail("the consumer build uses ${p}, outside ${root}:\n${text}")
    endif()
  endforeach()
endfunction()

# Runs the consumer program (through EMULATOR where the kernel cannot start
# an i386 program) and compares what it prints.
function(check_program program)
  execute_process(COMMAND ${EMULATOR} ${program} RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE err TIMEOUT 120)
  file(READ ${EXPECTED} expected)
  if(NOT status EQUAL 0 OR NOT out STREQUAL expected)
    fail("${program} ended with ${status}; it printed:\n${out}${err}\nexpected:\n${expected}")
  endif()
endfunction()

# A fresh copy of the consumer's sources in DIR/src.
function(consumer_copy dir)
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir}/src)
  file(COPY ${CONSUMER}/consumer.c ${CONSUMER}/CMakeLists.txt DESTINATION ${dir}/src)
endfunction()

# The consumer compiled and linked with the flags pkg-config gives for krt,
# the .pc file searched in PC_DIR only.
function(build_with_pkgconfig dir pc_dir root)
  consumer_copy(${dir})
  set(ENV{PKG_CONFIG_LIBDIR} ${pc_dir})
  unset(ENV{PKG_CONFIG_PATH})
  unset(ENV{PKG_CONFIG_SYSROOT_DIR})
  run(OUT version ${PKG_CONFIG} --modversion krt)
  string(STRIP "${version}" version)
  if(NOT version STREQUAL VERSION)
    fail("pkg-config gives version ${version}, the build ${VERSION}")
  endif()
  run(OUT cflags ${PKG_CONFIG} --cflags krt)
  run(OUT libs ${PKG_CONFIG} --libs krt)
  check_paths("${cflags} ${libs}" ${root})
  separate_arguments(cflags UNIX_COMMAND "${cflags}")
  separate_arguments(libs UNIX_COMMAND "${libs}")
  # No -m32 of our own: it must come from the flags.
  run(${C_COMPILER} ${cflags} -Wall -Werror src/consumer.c -o consumer ${libs} DIR ${dir})
  check_program(${dir}/consumer)
endfunction()

# The consumer built by its own CMake project with find_package(krt), the
# package searched under PREFIX_PATH.
function(build_with_find_package dir prefix_path root)
  consumer_copy(${dir})
  unset(ENV{CMAKE_PREFIX_PATH})
  run(OUT configured ${CMAKE_COMMAND} -S src -B build -G ${GENERATOR}
      -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -DCMAKE_C_COMPILER=${C_COMPILER}
      -DCMAKE_C_FLAGS=-m32 -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH=${prefix_path}
      -DKRT_EXPECTED_VERSION=${VERSION} DIR ${dir})
  if(NOT configured MATCHES "krt ([^ ]+) found in ([^\n]+)" OR NOT CMAKE_MATCH_1 STREQUAL VERSION)
    fail("find_package did not find krt ${VERSION}:\n${configured}")
  endif()
  check_paths("-L${CMAKE_MATCH_2}" ${root})
  run(OUT log ${CMAKE_COMMAND} --build build --verbose DIR ${dir})
  check_paths("${log}" ${root})
  check_program(${dir}/build/consumer)
endfunction()

if(STEP STREQUAL "install")
  file(REMOVE_RECURSE ${PREFIX})
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX})
  tree_files(files ${PREFIX})
  foreach(f include/krt/krt_rts.h include/krt/krt_types.h include/krt/krt_version.h
            lib/librts.a lib/librtsupport.a lib/pkgconfig/krt.pc lib/cmake/krt/krtConfig.cmake
            lib/cmake/krt/krtConfigVersion.cmake lib/cmake/krt/krtTargets.cmake)
    if(NOT f IN_LIST files)
      fail("${f} is not installed; installed: ${files}")
    endif()
  endforeach()
  file(STRINGS ${PREFIX}/include/krt/krt_version.h line REGEX "KRT_VERSION_STRING")
  if(NOT line MATCHES "\"${VERSION}\"")
    fail("krt_version.h says ${line}, the build ${VERSION}")
  endif()

elseif(STEP STREQUAL "pkgconfig")
  build_with_pkgconfig(${SCRATCH}/pkgconfig ${PREFIX}/lib/pkgconfig ${PREFIX})

elseif(STEP STREQUAL "find_package")
  build_with_find_package(${SCRATCH}/find_package ${PREFIX} ${PREFIX})

elseif(STEP STREQUAL "deb")
  set(dir ${SCRATCH}/deb)
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
  run(${CPACK} -G DEB -B ${dir} --config ${BUILD_DIR}/CPackConfig.cmake)
  set(deb ${dir}/krt-dev_${VERSION}_i386.deb)
  if(NOT EXISTS ${deb})
    file(GLOB made ${dir}/*.deb)
    fail("no ${deb}; cpack made: ${made}")
  endif()
  foreach(field "Package:krt-dev" "Version:${VERSION}" "Architecture:i386" "Depends:libc6-dev"
                "Section:libdevel")
    string(REPLACE ":" ";" field "${field}")
    list(GET field 0 name)
    list(GET field 1 want)
    run(OUT value ${DPKG_DEB} --field ${deb} ${name})
    string(STRIP "${value}" value)
    if(NOT value STREQUAL want)
      fail("${name}: ${value}, expected ${want}")
    endif()
  endforeach()
  # dpkg-deb -c lists "mode owner size date time ./path": the files must be
  # the installed tree, under /usr.
  run(OUT listing ${DPKG_DEB} -c ${deb})
  string(REGEX MATCHALL "(^|\n)-[^\n]* \\./usr/[^\n]+" lines "${listing}")
  set(packaged "")
  foreach(l ${lines})
    string(REGEX REPLACE ".* \\./usr/" "" path "${l}")
    list(APPEND packaged ${path})
  endforeach()
  list(SORT packaged)
  tree_files(installed ${PREFIX})
  if(NOT packaged STREQUAL installed)
    fail("the package holds\n${packaged}\nthe installed tree\n${installed}")
  endif()
  run(dpkg -x ${deb} ${DEB_ROOT})

elseif(STEP STREQUAL "deb_consumer")
  build_with_pkgconfig(${SCRATCH}/deb-pkgconfig ${DEB_ROOT}/usr/lib/pkgconfig ${DEB_ROOT})
  build_with_find_package(${SCRATCH}/deb-find_package ${DEB_ROOT}/usr ${DEB_ROOT})

else()
  fail("unknown STEP ${STEP}")
endif()
