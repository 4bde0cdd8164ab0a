# One step of the package tests (cmake -P, STEP=...); package.cmake passes
# the folders and tools.
#   install       cmake --install into PREFIX; the files a user needs are there,
#                 and the CMake package and pkg-config files name no folder of
#                 the build machine
#   pkgconfig     consumer built with the flags of `pkg-config krt` from PREFIX
#   find_package  consumer built by CMake with find_package(krt) from PREFIX
#   find_package_cxx    the same as a project of C and C++, -m32 for both
#   refuse_wide_cxx     ... with -m32 for C alone: find_package turns krt down
#                       and says that the C++ flags need -m32
#   x11macros     X11CONSUMER (C and C++, linking x11macros) built with
#                 find_package(krt COMPONENTS x11macros) and with the flags of
#                 `pkg-config krt-x11macros`
#   deb           cpack builds the Debian package: its fields, and its files are
#                 the installed tree under /usr; dpkg -x unpacks it to DEB_ROOT
#   deb_consumer  consumer built both ways from the unpacked package
#   lib_configure a copy of the tracked files of SOURCE_DIR configured with
#                 every optional dependency hidden: the configure says what it
#                 left out and why, and refuses an option set ON whose
#                 dependency is missing
#   lib_install   the libraries alone built, installed twice into a prefix
#                 with folders of its own
#   lib_consumer  consumer built against that install both ways (and as C
#                 and C++)
#   lib_uninstall the uninstall leaves the prefix as it was before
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
# flags or a build log) must lie inside ROOT, or be one of ALSO (folders of
# the system that a part of the library needs).
function(check_paths text root)
  file(REAL_PATH ${root} root)
  set(also "")
  foreach(dir ${ARGN})
    file(REAL_PATH ${dir} dir)
    list(APPEND also ${dir})
  endforeach()
  string(REGEX MATCHALL "(-I|-isystem |-L)[^ \n]+|[^ \n]+\\.a( |\n|$)" paths "${text}")
  if(NOT paths)
    fail("no include or library paths in:\n${text}")
  endif()
  foreach(p ${paths})
    string(REGEX REPLACE "^(-I|-isystem |-L)" "" p "${p}")
    string(STRIP "${p}" p)
    file(REAL_PATH ${p} real)
    string(FIND "${real}/" "${root}/" at)
    if(NOT at EQUAL 0 AND NOT real IN_LIST also)
      fail("the consumer build uses ${p}, outside ${root}:\n${text}")
    endif()
  endforeach()
endfunction()

# Runs the consumer program (through EMULATOR where the kernel cannot start
# an i386 program) and compares what it prints with EXPECTED, or the file
# given.
function(check_program program)
  set(expected_file ${EXPECTED})
  if(ARGN)
    set(expected_file ${ARGN})
  endif()
  execute_process(COMMAND ${EMULATOR} ${program} RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE err TIMEOUT 120)
  file(READ ${expected_file} expected)
  if(NOT status EQUAL 0 OR NOT out STREQUAL expected)
    fail("${program} ended with ${status}; it printed:\n${out}${err}\nexpected:\n${expected}")
  endif()
endfunction()

# A fresh copy of the consumer's sources (or of those in SOURCE) in DIR/src.
function(consumer_copy dir)
  set(source ${CONSUMER})
  if(ARGN)
    set(source ${ARGN})
  endif()
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
  file(COPY ${source}/ DESTINATION ${dir}/src PATTERN "*.in" EXCLUDE)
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

# Configures the consumer's copy in DIR with find_package(krt) searching
# PREFIX_PATH, as a C project with -m32, or with CXX as a project of C and
# C++ with CXX_FLAGS (-m32 for both, or none); returns the configure's
# output in OUT and its status in STATUS.
function(configure_consumer dir prefix_path)
  cmake_parse_arguments(C "CXX" "OUT;STATUS;CXX_FLAGS" "ARGS" ${ARGN})
  unset(ENV{CMAKE_PREFIX_PATH})
  set(args -DCMAKE_C_FLAGS=-m32)
  if(C_CXX)
    list(APPEND args -DKRT_CONSUMER_CXX=ON -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
                     "-DCMAKE_CXX_FLAGS=${C_CXX_FLAGS}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -S src -B build -G ${GENERATOR}
      -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -DCMAKE_C_COMPILER=${C_COMPILER}
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH=${prefix_path} ${args} ${C_ARGS}
      WORKING_DIRECTORY ${dir} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err
      TIMEOUT 240)
  set(${C_OUT} "${out}${err}" PARENT_SCOPE)
  set(${C_STATUS} ${status} PARENT_SCOPE)
endfunction()

# The consumer built by its own CMake project with find_package(krt), the
# package searched under PREFIX_PATH; with CXX, as a project of C and C++.
function(build_with_find_package dir prefix_path root)
  cmake_parse_arguments(B "CXX" "" "" ${ARGN})
  consumer_copy(${dir})
  if(B_CXX)
    configure_consumer(${dir} ${prefix_path} CXX CXX_FLAGS -m32 OUT configured STATUS status
                       ARGS -DKRT_EXPECTED_VERSION=${VERSION})
  else()
    configure_consumer(${dir} ${prefix_path} OUT configured STATUS status
                       ARGS -DKRT_EXPECTED_VERSION=${VERSION})
  endif()
  if(NOT status EQUAL 0 OR NOT configured MATCHES "krt ([^ ]+) found in ([^\n]+)"
     OR NOT CMAKE_MATCH_1 STREQUAL VERSION)
    fail("find_package did not find krt ${VERSION}:\n${configured}")
  endif()
  check_paths("-L${CMAKE_MATCH_2}" ${root})
  run(OUT log ${CMAKE_COMMAND} --build build --verbose DIR ${dir})
  check_paths("${log}" ${root})
  check_program(${dir}/build/consumer)
endfunction()

# No file of the installed CMake package or pkg-config files under ROOT
# names a folder of the build machine: each finds the prefix from its own
# place, and x11macros finds what it needs of the system where it is used.
function(check_no_machine_paths root)
  file(GLOB files ${root}/lib/cmake/krt/* ${root}/lib/pkgconfig/*)
  foreach(f ${files})
    file(READ ${f} text)
    string(REGEX MATCHALL "(^|[\"; =]|-I|-L)/[A-Za-z][^\"; \n]*" paths "${text}")
    if(paths)
      string(JOIN ", " paths ${paths})
      fail("${f} names folders of the build machine: ${paths}")
    endif()
  endforeach()
endfunction()

# The x11macros consumer (C and C++) built with find_package(krt COMPONENTS
# x11macros) and with pkg-config krt-x11macros from PREFIX; the system's
# folders it may use besides the prefix are FREETYPE_DIR's and the X
# libraries'.
function(build_x11_consumer)
  set(dir ${SCRATCH}/x11-find_package)
  consumer_copy(${dir} ${X11CONSUMER})
  unset(ENV{CMAKE_PREFIX_PATH})
  run(OUT configured ${CMAKE_COMMAND} -S src -B build -G ${GENERATOR}
      -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -DCMAKE_C_COMPILER=${C_COMPILER}
      -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_C_FLAGS=-m32 -DCMAKE_CXX_FLAGS=-m32
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH=${PREFIX} DIR ${dir})
  if(NOT configured MATCHES "krt ([^ ]+) found in ([^\n]+)")
    fail("find_package did not find krt with x11macros:\n${configured}")
  endif()
  check_paths("-L${CMAKE_MATCH_2}" ${PREFIX})
  run(OUT log ${CMAKE_COMMAND} --build build --verbose DIR ${dir})
  check_paths("${log}" ${PREFIX} ${FREETYPE_DIR})
  check_program(${dir}/build/x11consumer ${X11CONSUMER}/expected.txt)

  # pkg-config: the prefix's files, and the system's for xt, x11 and xft.
  set(dir ${SCRATCH}/x11-pkgconfig)
  consumer_copy(${dir} ${X11CONSUMER})
  set(ENV{PKG_CONFIG_LIBDIR} "${PREFIX}/lib/pkgconfig:${SYSTEM_PC_DIRS}")
  unset(ENV{PKG_CONFIG_PATH})
  run(OUT cflags ${PKG_CONFIG} --cflags krt-x11macros)
  run(OUT libs ${PKG_CONFIG} --libs krt-x11macros)
  string(STRIP "${cflags}" cflags)
  string(STRIP "${libs}" libs)
  separate_arguments(cflags UNIX_COMMAND "${cflags}")
  separate_arguments(libs UNIX_COMMAND "${libs}")
  foreach(lib -lx11macros -lXm -lXt -lX11)
    if(NOT lib IN_LIST libs)
      fail("pkg-config --libs krt-x11macros gives no ${lib}: ${libs}")
    endif()
  endforeach()
  # No -m32 of our own: it must come from the flags.
  run(${C_COMPILER} ${cflags} -Wall -c src/main.c -o main.o DIR ${dir})
  run(${CXX_COMPILER} ${cflags} -Wall -c src/probe.cpp -o probe.o DIR ${dir})
  run(${CXX_COMPILER} main.o probe.o -o x11consumer ${libs} DIR ${dir})
  check_program(${dir}/x11consumer ${X11CONSUMER}/expected.txt)
endfunction()

# ---- The library alone, from a copy of the source tree ----
set(lib_dir ${SCRATCH}/library-only)
set(lib_src ${lib_dir}/src)
set(lib_build ${lib_src}/build)
set(lib_prefix ${lib_dir}/prefix)
# A path where nothing is: the finders of the optional dependencies are
# pointed at it.
set(absent ${lib_dir}/absent)
set(lib_hidden
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
  -DKRT_LIBXM=${absent}/libXm.so -DKRT_XM_INCLUDE_DIR=${absent}
  -DKRT_MINGW_GCC_i686=${absent}/i686-w64-mingw32-gcc
  -DKRT_MINGW_GCC_x86_64=${absent}/x86_64-w64-mingw32-gcc
  -DKRT_MINGW_OBJDUMP=${absent}/i686-w64-mingw32-objdump
  -DKRT_CLANGXX=${absent}/clang++
  -DGC_LIB=${absent}/libgc.so)
# What the configure must say, and of what.
set(lib_left_out
  "the tests left out: GoogleTest for i386 not found"
  "the fuzzers left out: their runs are tests, and the tests are left out"
  "x11macros \\(and the Motif demo\\) left out: Motif \\(libXm\\) not found \\(install libmotif-dev:i386\\)"
  "the Windows samples left out: i686-w64-mingw32-gcc not found"
  "the benchmarks left out: Google Benchmark for i386 not found")

# The files git tracks (and new ones it would track) of SOURCE_DIR, copied
# to DEST; without git, every file outside the build folders.
function(copy_source dest)
  file(REMOVE_RECURSE ${dest})
  set(files "")
  if(GIT AND EXISTS ${SOURCE_DIR}/.git)
    execute_process(COMMAND ${GIT} -c core.quotepath=off ls-files --cached --others --exclude-standard
                    WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE status OUTPUT_VARIABLE out)
    if(status EQUAL 0)
      string(REGEX REPLACE "\n$" "" out "${out}")
      string(REPLACE "\n" ";" files "${out}")
    endif()
  endif()
  if(NOT files)
    file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
    list(FILTER files EXCLUDE REGEX "^(build[^/]*|\\.git)/")
  endif()
  foreach(f ${files})
    if(EXISTS ${SOURCE_DIR}/${f} AND NOT IS_DIRECTORY ${SOURCE_DIR}/${f})
      get_filename_component(sub ${f} DIRECTORY)
      file(COPY ${SOURCE_DIR}/${f} DESTINATION ${dest}/${sub})
    endif()
  endforeach()
endfunction()

# What a prefix holds: its files and folders, relative to it, sorted.
function(tree_entries var root)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE ${root} ${root}/*)
  list(SORT entries)
  set(${var} "${entries}" PARENT_SCOPE)
endfunction()

if(STEP STREQUAL "install")
  file(REMOVE_RECURSE ${PREFIX})
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX})
  tree_files(files ${PREFIX})
  foreach(f include/krt/krt_rts.h include/krt/krt_types.h include/krt/krt_version.h
            lib/librts.a lib/librtsupport.a lib/pkgconfig/krt.pc lib/cmake/krt/krtConfig.cmake
            lib/cmake/krt/krtConfigVersion.cmake lib/cmake/krt/krtTargets.cmake
            share/gdb/krt/krt-gdb.py share/krt/rts_uses_support.h share/krt/documented-names.txt)
    if(NOT f IN_LIST files)
      fail("${f} is not installed; installed: ${files}")
    endif()
  endforeach()
  if(X11MACROS)
    foreach(f include/krt/mac_IntrinsicP.h include/krt/mac_XmAllP.h include/krt/mac_XmAllP_table.h
              lib/libx11macros.a lib/pkgconfig/krt-x11macros.pc lib/cmake/krt/krtMotif.cmake
              lib/cmake/krt/krtX11macrosTargets.cmake)
      if(NOT f IN_LIST files)
        fail("${f} is not installed; installed: ${files}")
      endif()
    endforeach()
  endif()
  # The private headers of internal/ stay in the source tree.
  file(GLOB_RECURSE private RELATIVE ${SOURCE_DIR}/internal ${SOURCE_DIR}/internal/*.h)
  foreach(h ${private})
    get_filename_component(n ${h} NAME)
    foreach(f ${files})
      get_filename_component(fn ${f} NAME)
      if(fn STREQUAL n)
        fail("${f} is installed, a private header of internal/${h}")
      endif()
    endforeach()
  endforeach()
  file(STRINGS ${PREFIX}/include/krt/krt_version.h line REGEX "KRT_VERSION_STRING")
  if(NOT line MATCHES "\"${VERSION}\"")
    fail("krt_version.h says ${line}, the build ${VERSION}")
  endif()
  check_no_machine_paths(${PREFIX})

elseif(STEP STREQUAL "pkgconfig")
  build_with_pkgconfig(${SCRATCH}/pkgconfig ${PREFIX}/lib/pkgconfig ${PREFIX})

elseif(STEP STREQUAL "find_package")
  build_with_find_package(${SCRATCH}/find_package ${PREFIX} ${PREFIX})

elseif(STEP STREQUAL "find_package_cxx")
  build_with_find_package(${SCRATCH}/find_package_cxx ${PREFIX} ${PREFIX} CXX)

elseif(STEP STREQUAL "refuse_wide_cxx")
  set(dir ${SCRATCH}/refuse_wide_cxx)
  consumer_copy(${dir})
  configure_consumer(${dir} ${PREFIX} CXX OUT configured STATUS status)
  if(status EQUAL 0)
    fail("find_package took krt for a project whose C++ code is built for 64 bits:\n${configured}")
  endif()
  # (CMake folds the message's lines)
  string(REGEX REPLACE "[ \n]+" " " configured "${configured}")
  if(NOT configured MATCHES "C\\+\\+ code is built for 64 bits: add -m32 to CMAKE_CXX_FLAGS")
    fail("the refusal does not say what to do:\n${configured}")
  endif()

elseif(STEP STREQUAL "x11macros")
  build_x11_consumer()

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

elseif(STEP STREQUAL "lib_configure")
  file(REMOVE_RECURSE ${lib_dir})
  copy_source(${lib_src})
  # An option set ON whose dependency is missing stops the configure.
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${lib_src} -B ${lib_dir}/refused -G ${GENERATOR}
      -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -DCMAKE_TOOLCHAIN_FILE=${lib_src}/cmake/i686-linux-gnu.cmake
      ${lib_hidden} -DKRT_BUILD_X11MACROS=ON
      RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 240)
  string(REGEX REPLACE "[ \n]+" " " said "${out}${err}")
  if(status EQUAL 0 OR NOT said MATCHES "KRT_BUILD_X11MACROS is ON, but x11macros .* cannot be built: Motif \\(libXm\\) not found")
    fail("a configure with KRT_BUILD_X11MACROS=ON and no Motif did not stop saying why (${status}):\n${out}${err}")
  endif()
  # As a user configures it, with nothing but what the libraries need.
  run(OUT configured ${CMAKE_COMMAND} -S ${lib_src} -B ${lib_build} -G ${GENERATOR}
      -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -DCMAKE_TOOLCHAIN_FILE=${lib_src}/cmake/i686-linux-gnu.cmake
      -DCMAKE_BUILD_TYPE=RelWithDebInfo ${lib_hidden})
  foreach(line ${lib_left_out})
    if(NOT configured MATCHES "-- krt: ${line}")
      fail("the configure does not say \"${line}\":\n${configured}")
    endif()
  endforeach()
  file(STRINGS ${lib_build}/CMakeCache.txt options
       REGEX "^(BUILD_TESTING|KRT_BUILD_[A-Z0-9_]+):BOOL=")
  foreach(option ${options})
    if(NOT option MATCHES "=OFF$")
      fail("left on in a configure without its dependencies: ${option}")
    endif()
  endforeach()

elseif(STEP STREQUAL "lib_install")
  run(${CMAKE_COMMAND} --build ${lib_build} --target krt_libraries -j 2)
  # Nothing but the libraries was built: every object file is theirs.
  file(GLOB_RECURSE built LIST_DIRECTORIES false RELATIVE ${lib_build} ${lib_build}/*.o ${lib_build}/*.a)
  list(FILTER built EXCLUDE REGEX "^CMakeFiles/(rts|rtsupport)\\.dir/|^librts\\.a$|^librtsupport\\.a$")
  if(built OR EXISTS ${lib_build}/samples/demo/demo)
    fail("building for the install made more than the libraries: ${built}")
  endif()
  # The prefix has folders of its own: one with a file of someone else's,
  # one empty. Installed twice: the second install finds every folder there.
  file(REMOVE_RECURSE ${lib_prefix})
  file(MAKE_DIRECTORY ${lib_prefix}/lib ${lib_prefix}/include)
  file(WRITE ${lib_prefix}/lib/other.txt "not krt's\n")
  tree_entries(before ${lib_prefix})
  file(WRITE ${lib_dir}/before.txt "${before}")
  run(${CMAKE_COMMAND} --install ${lib_build} --prefix ${lib_prefix})
  run(${CMAKE_COMMAND} --install ${lib_build} --prefix ${lib_prefix})
  tree_files(files ${lib_prefix})
  foreach(f include/krt/krt_rts.h include/krt/krt_version.h lib/librts.a lib/librtsupport.a
            lib/pkgconfig/krt.pc lib/cmake/krt/krtConfig.cmake lib/cmake/krt/krtConfigVersion.cmake)
    if(NOT f IN_LIST files)
      fail("${f} is not installed; installed: ${files}")
    endif()
  endforeach()
  list(FILTER files INCLUDE REGEX "x11macros|mac_|Motif")
  if(files)
    fail("installed without x11macros, yet: ${files}")
  endif()
  check_no_machine_paths(${lib_prefix})

elseif(STEP STREQUAL "lib_consumer")
  build_with_pkgconfig(${lib_dir}/pkgconfig ${lib_prefix}/lib/pkgconfig ${lib_prefix})
  build_with_find_package(${lib_dir}/find_package ${lib_prefix} ${lib_prefix})
  build_with_find_package(${lib_dir}/find_package_cxx ${lib_prefix} ${lib_prefix} CXX)
  # Asked for, the component that was not built fails the find, saying so.
  set(dir ${lib_dir}/find_x11macros)
  consumer_copy(${dir} ${X11CONSUMER})
  execute_process(COMMAND ${CMAKE_COMMAND} -S src -B build -G ${GENERATOR}
      -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -DCMAKE_C_COMPILER=${C_COMPILER}
      -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_C_FLAGS=-m32 -DCMAKE_CXX_FLAGS=-m32
      -DCMAKE_PREFIX_PATH=${lib_prefix} WORKING_DIRECTORY ${dir}
      RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 240)
  string(REGEX REPLACE "[ \n]+" " " said "${out}${err}")
  if(status EQUAL 0 OR NOT said MATCHES "krt component x11macros: this krt was built without x11macros")
    fail("find_package(krt COMPONENTS x11macros) of a krt without it did not fail saying so:\n${out}${err}")
  endif()

elseif(STEP STREQUAL "lib_uninstall")
  run(OUT removed ${CMAKE_COMMAND} --build ${lib_build} --target uninstall)
  file(READ ${lib_dir}/before.txt before)
  tree_entries(after ${lib_prefix})
  if(NOT after STREQUAL before)
    fail("after the uninstall the prefix holds\n${after}\nbefore the install it held\n${before}\n"
         "the uninstall said:\n${removed}")
  endif()
  if(EXISTS ${lib_build}/install_record.txt)
    fail("the uninstall left its record behind")
  endif()

else()
  fail("unknown STEP ${STEP}")
endif()
