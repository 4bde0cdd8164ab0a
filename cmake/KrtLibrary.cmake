# krt_internal_headers(TARGET [PUBLIC]): the private headers the libraries
# share, internal/ (internal/i386/ holds the processor's specifics), on
# TARGET's include path, named from there: "xrObjHeader.h",
# "i386/krtI386.h". This is the one place that names the folder: the
# libraries, the tests, the benchmarks and the fuzzers get it from here. It
# is never installed, and no installed target carries it.
function(krt_internal_headers target)
  set(scope PRIVATE)
  if(ARGN)
    set(scope ${ARGN})
  endif()
  cmake_path(SET dir NORMALIZE "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../internal")
  target_include_directories(${target} ${scope} $<BUILD_INTERFACE:${dir}>)
endfunction()

# krt_library(NAME DIR): a static library of every source below DIR.
# Library code is C++ without exceptions or RTTI: a raise is a longjmp and
# must not cross anything that needs unwinding.
function(krt_library name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/${dir}/*.cpp
       ${PROJECT_SOURCE_DIR}/${dir}/*.c
       ${PROJECT_SOURCE_DIR}/${dir}/*.S)
  add_library(${name} STATIC ${sources})
  # A library's own headers are named from its top folder
  # ("X11/mac_IntrinsicP.h"), the private headers it shares from internal/
  # ("xrObjHeader.h"), so that no include climbs out of a folder.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/${dir})
  krt_internal_headers(${name})
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
    $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/include>
    $<INSTALL_INTERFACE:${KRT_INSTALL_INCLUDEDIR}>)
  # The libraries are linked statically into the program: their internals
  # are hidden, so that a program linked with -rdynamic does not export
  # them. What the headers of include/ declare keeps default visibility
  # (KRT_INTERFACE_BEGIN in krt_types.h): the interface that components
  # loaded with dlopen call.
  target_compile_options(${name} PRIVATE -fvisibility=hidden
    $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables>)
endfunction()

# krt_program(NAME SOURCES...): an executable written as generated code would
# be, linked like a compiled program.
function(krt_program name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE krt_program)
endfunction()
