# A dynamically loaded component (memory/component/Shapes.c, a shared object
# written as generated code would be) and the program that loads it, linked
# with -rdynamic and with the whole of both libraries: whatever entry point a
# component calls is then in the program and exported to it. The tests of
# component_test.cpp run the program as a child.
set(out ${CMAKE_CURRENT_BINARY_DIR}/memory)
add_library(memory_Shapes MODULE memory/component/Shapes.c)
target_include_directories(memory_Shapes PRIVATE ${PROJECT_SOURCE_DIR}/include)
set_target_properties(memory_Shapes PROPERTIES PREFIX "" OUTPUT_NAME Shapes
  LIBRARY_OUTPUT_DIRECTORY ${out})

add_executable(memory_component_host memory/component/host.c)
target_link_libraries(memory_component_host PRIVATE
  "$<LINK_LIBRARY:WHOLE_ARCHIVE,rts,rtsupport>" m ${CMAKE_DL_LIBS})
set_target_properties(memory_component_host PROPERTIES OUTPUT_NAME component_host
  RUNTIME_OUTPUT_DIRECTORY ${out} ENABLE_EXPORTS ON)
add_dependencies(test_memory memory_Shapes memory_component_host)
