# krt_library(NAME DIR): a static library of every source below DIR.
# Library code is C++ without exceptions or RTTI: a raise is a longjmp and
# must not cross anything that needs unwinding.
function(krt_library name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/${dir}/*.cpp
       ${PROJECT_SOURCE_DIR}/${dir}/*.c
       ${PROJECT_SOURCE_DIR}/${dir}/*.S)
  add_library(${name} STATIC ${sources})
  # Internal headers are named from the library's own top folder
  # ("core/xrThreads.h"), so that no include climbs out of a folder.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/${dir})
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
