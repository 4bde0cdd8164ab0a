# The STABS reader's fixtures, included at the end of tests/CMakeLists.txt:
# - stabs_sample: an executable with STABS debugging information, two units
#   kept apart (each with its own header and strings) by the traditional
#   link format; the tests compare the reader with objdump -G on it;
# - stabs_self: a child program with STABS information that reads its own
#   executable through /proc/self/exe;
# - the seeds of stabs_fuzz, the reader's fuzzer (core/fuzz.cmake).
set(stabs_src ${CMAKE_CURRENT_LIST_DIR})
set(stabs_out ${CMAKE_CURRENT_BINARY_DIR}/core)
# -w: gcc warns that STABS is obsolete on every compile.
set(stabs_flags -gstabs -fno-pie -w)

add_executable(stabs_sample
  ${stabs_src}/stabs_sample/sample.c ${stabs_src}/stabs_sample/sample_unit.c)
target_compile_options(stabs_sample PRIVATE ${stabs_flags})
target_link_options(stabs_sample PRIVATE -no-pie -Wl,--traditional-format)
set_target_properties(stabs_sample PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${stabs_out})

krt_program(core_stabs_self ${stabs_src}/stabs_sample/self.c)
target_compile_options(core_stabs_self PRIVATE ${stabs_flags})
target_link_options(core_stabs_self PRIVATE -no-pie)
set_target_properties(core_stabs_self PROPERTIES
  OUTPUT_NAME stabs_self RUNTIME_OUTPUT_DIRECTORY ${stabs_out})

add_dependencies(test_core stabs_sample core_stabs_self)
target_compile_definitions(test_core PRIVATE
  KRT_STABS_SAMPLE="$<TARGET_FILE:stabs_sample>" KRT_STABS_SELF="$<TARGET_FILE:core_stabs_self>")

# Seeds of the fuzzer: the sample, and the sample reduced to its STABS
# sections.
set(seeds ${stabs_out}/stabs_fuzz_seeds)
add_custom_command(OUTPUT ${seeds}/sample ${seeds}/sample_stabs_only
  COMMAND ${CMAKE_COMMAND} -E make_directory ${seeds}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:stabs_sample> ${seeds}/sample
  COMMAND sh -c "${CMAKE_OBJCOPY} -j .stab -j .stabstr \"$0\" \"$1\" 2>/dev/null"
          $<TARGET_FILE:stabs_sample> ${seeds}/sample_stabs_only
  DEPENDS stabs_sample VERBATIM)
add_custom_target(stabs_fuzz_seeds ALL DEPENDS ${seeds}/sample ${seeds}/sample_stabs_only)
