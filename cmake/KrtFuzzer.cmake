# krt_fuzzer(NAME name SOURCES src... [SEEDS dir...] [DEPENDS target...])
# builds a libFuzzer target with clang for i686 and registers its run as a
# test. On a host that runs i386 code natively it runs under
# AddressSanitizer for KRT_FUZZ_SECONDS; under a user-mode emulator, where
# AddressSanitizer cannot run, it runs under UndefinedBehaviorSanitizer for a
# fixed number of inputs (bounded in time as well), so that it always ends.
# SOURCES are compiled from the source tree with include/ on the path; SEEDS
# are folders of seed inputs; the corpus grows in the build folder.
find_program(KRT_CLANGXX clang++)
set(KRT_FUZZ_SECONDS 20 CACHE STRING "Seconds each fuzzer runs on a native host")
set(KRT_FUZZ_RUNS 20000 CACHE STRING "Inputs each fuzzer runs under emulation")

function(krt_fuzzer)
  cmake_parse_arguments(F "" "NAME" "SOURCES;SEEDS;DEPENDS" ${ARGN})
  if(KRT_SANITIZE OR NOT KRT_CLANGXX)
    return()
  endif()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/fuzz)
  set(fuzzer ${out}/${F_NAME})
  if(KRT_EMULATED)
    set(sanitizers fuzzer,undefined)
    set(bound -runs=${KRT_FUZZ_RUNS} -max_total_time=300)
  else()
    set(sanitizers fuzzer,address)
    set(bound -max_total_time=${KRT_FUZZ_SECONDS})
  endif()
  set(sources)
  foreach(s ${F_SOURCES})
    get_filename_component(s ${s} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND sources ${s})
  endforeach()
  file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/include/*.h)
  add_custom_command(OUTPUT ${fuzzer}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out} ${out}/${F_NAME}_corpus
    COMMAND ${KRT_CLANGXX} -m32 -std=c++20 -g -O1 -fsanitize=${sanitizers}
            -fno-sanitize-recover=undefined -I${PROJECT_SOURCE_DIR}/include
            ${sources} -o ${fuzzer}
    DEPENDS ${sources} ${headers}
    COMMENT "Building the fuzzer ${F_NAME}" VERBATIM)
  add_custom_target(${F_NAME} ALL DEPENDS ${fuzzer})
  if(F_DEPENDS)
    add_dependencies(${F_NAME} ${F_DEPENDS})
  endif()
  # (not a target, so the emulator that starts test programs is named here)
  if(KRT_EMULATED)
    # The i386 libFuzzer lists folders with the 32-bit readdir, which the
    # emulator fails with EOVERFLOW on large file systems: the seeds are
    # named one by one instead.
    string(REPLACE ";" " " bound "${bound}")
    add_test(NAME ${F_NAME}
      COMMAND sh -c "seeds=$(find \"$@\" -type f 2>/dev/null | paste -sd, -); exec ${KRT_EMULATOR} ${fuzzer} ${bound} -print_final_stats=1 \${seeds:+-seed_inputs=\$seeds} ${out}/${F_NAME}_corpus"
              fuzz ${F_SEEDS})
  else()
    add_test(NAME ${F_NAME}
      COMMAND ${fuzzer} ${bound} -print_final_stats=1 ${out}/${F_NAME}_corpus ${F_SEEDS})
  endif()
  set_tests_properties(${F_NAME} PROPERTIES TIMEOUT 400)
endfunction()
