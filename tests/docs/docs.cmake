# The documentation cannot drift from the library:
# - every complete program in docs/*.md, a fenced block of C or C++ that
#   follows the marker <!-- example NAME --> (or <!-- example NAME FILE -->
#   for a further source file), is built as a compiled program is built and
#   run, and its standard output and exit status must be the text block
#   that follows <!-- output NAME --> (or <!-- output NAME status N -->);
#   blocks of one example with the same file are joined in order;
# - a C or C++ block without a marker, a marker without its block and an
#   example without its output fail docs.examples_well_formed;
# - the tables that restate the code are compared with it (test_docs);
# - the README names every header and folder, and its first commands build
#   and run a program as written;
# - every field of every record the headers publish says what it holds.
# Changing a page reconfigures the build, which extracts the examples again.
include(${CMAKE_CURRENT_LIST_DIR}/markdown.cmake)

set(krt_docs_out ${CMAKE_CURRENT_BINARY_DIR}/docs)
file(GLOB krt_doc_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${krt_doc_pages})
set(krt_docs_check ${CMAKE_CURRENT_LIST_DIR}/check.cmake)

set(krt_doc_problems "")
set(krt_docs_checked_examples own_startup protected history coroutines program_end)
set(krt_doc_examples "")
foreach(page ${krt_doc_pages})
  get_filename_component(page_name ${page} NAME)
  krt_md_blocks(${page} b)
  foreach(line ${b_indented})
    string(APPEND krt_doc_problems "${page_name}:${line}: an indented C or C++ block: examples start at column 0\n")
  endforeach()
  set(i 0)
  while(i LESS b_count)
    set(lang "${b_${i}_lang}")
    set(marker "${b_${i}_marker}")
    set(where "${page_name}:${b_${i}_line}")
    if(marker MATCHES "^example ([A-Za-z0-9_]+)( ([A-Za-z0-9_.]+))?$")
      set(name ${CMAKE_MATCH_1})
      set(file "${CMAKE_MATCH_3}")
      if(lang STREQUAL "c")
        set(ext c)
      elseif(lang STREQUAL "cpp" OR lang STREQUAL "c++")
        set(ext cpp)
      else()
        string(APPEND krt_doc_problems "${where}: the block of example ${name} is not C or C++\n")
        math(EXPR i "${i} + 1")
        continue()
      endif()
      if(file STREQUAL "")
        set(file ${name}.${ext})
      endif()
      if(NOT name IN_LIST krt_doc_examples)
        list(APPEND krt_doc_examples ${name})
        set(krt_doc_${name}_files "")
        set(krt_doc_${name}_page ${page_name})
      endif()
      if(NOT file IN_LIST krt_doc_${name}_files)
        list(APPEND krt_doc_${name}_files ${file})
        set(krt_doc_${name}_${file} "")
      endif()
      string(APPEND krt_doc_${name}_${file} "${b_${i}_text}")
    elseif(marker MATCHES "^output ([A-Za-z0-9_]+)( status ([0-9]+))?$")
      set(name ${CMAKE_MATCH_1})
      set(status 0)
      if(CMAKE_MATCH_3)
        set(status ${CMAKE_MATCH_3})
      endif()
      if(NOT lang STREQUAL "text")
        string(APPEND krt_doc_problems "${where}: the output of ${name} is not a text block\n")
      elseif(DEFINED krt_doc_${name}_status)
        string(APPEND krt_doc_problems "${where}: a second output of ${name}\n")
      else()
        set(krt_doc_${name}_status ${status})
        set(krt_doc_${name}_output "${b_${i}_text}")
        set(krt_doc_${name}_output_at "${where}")
      endif()
    elseif(lang MATCHES "^(c|cpp|c\\+\\+)$")
      string(APPEND krt_doc_problems "${where}: a ${lang} block that is no example (<!-- example NAME --> on the line before)\n")
    elseif(NOT marker STREQUAL "" AND marker MATCHES "^(example|output)")
      string(APPEND krt_doc_problems "${where}: a marker not understood: ${marker}\n")
    endif()
    math(EXPR i "${i} + 1")
  endwhile()
endforeach()

foreach(name ${krt_doc_examples})
  if(NOT DEFINED krt_doc_${name}_status)
    string(APPEND krt_doc_problems "${krt_doc_${name}_page}: example ${name} has no output block\n")
    continue()
  endif()
  set(dir ${krt_docs_out}/${name})
  set(sources "")
  foreach(file ${krt_doc_${name}_files})
    krt_md_write(${dir}/${file} "${krt_doc_${name}_${file}}")
    list(APPEND sources ${dir}/${file})
  endforeach()
  krt_md_write(${dir}/expected.txt "${krt_doc_${name}_output}")
  krt_program(docs_${name} ${sources})
  set_target_properties(docs_${name} PROPERTIES OUTPUT_NAME ${name} RUNTIME_OUTPUT_DIRECTORY ${dir})
  # The examples are what users copy: they must compile without a warning.
  target_compile_options(docs_${name} PRIVATE -Werror)
  add_test(NAME docs.example.${name}
    COMMAND ${CMAKE_COMMAND} -DMODE=example -DPROGRAM=$<TARGET_FILE:docs_${name}>
            -DEXPECTED=${dir}/expected.txt -DSTATUS=${krt_doc_${name}_status}
            "-DEMULATOR=${KRT_EMULATOR}" -P ${krt_docs_check}
    WORKING_DIRECTORY ${dir})
  set_tests_properties(docs.example.${name} PROPERTIES TIMEOUT ${KRT_TEST_TIMEOUT})
  # A correct program prints the same in the checked mode: the examples of
  # start-up, protected blocks, history, coroutines and program end run there too.
  if(name IN_LIST krt_docs_checked_examples)
    add_test(NAME docs.checked.${name}
      COMMAND ${CMAKE_COMMAND} -DMODE=example -DPROGRAM=$<TARGET_FILE:docs_${name}>
              -DEXPECTED=${dir}/expected.txt -DSTATUS=${krt_doc_${name}_status}
              "-DEMULATOR=${KRT_EMULATOR}" -P ${krt_docs_check}
      WORKING_DIRECTORY ${dir})
    set_tests_properties(docs.checked.${name} PROPERTIES TIMEOUT ${KRT_TEST_TIMEOUT}
      ENVIRONMENT KRT_CHECK=1)
  endif()
endforeach()
file(WRITE ${krt_docs_out}/problems.txt "${krt_doc_problems}")
add_test(NAME docs.examples_well_formed
  COMMAND ${CMAKE_COMMAND} -DMODE=problems -DPROBLEMS=${krt_docs_out}/problems.txt -P ${krt_docs_check})

# The tables of docs/generated-code.md that restate the code.
krt_test_folder(docs)
target_compile_definitions(test_docs PRIVATE KRT_DOCS_DIR="${PROJECT_SOURCE_DIR}/docs")

add_test(NAME docs.readme_names_every_header_and_folder
  COMMAND ${CMAKE_COMMAND} -DMODE=names -DSOURCE=${PROJECT_SOURCE_DIR} -P ${krt_docs_check})
add_test(NAME docs.every_record_field_says_what_it_holds
  COMMAND ${CMAKE_COMMAND} -DMODE=fields -DSOURCE=${PROJECT_SOURCE_DIR} -P ${krt_docs_check})

# The README's first commands, run as written in a folder laid out as a
# clone after `make` (include/, and build/ the build folder). They link with
# the plain toolchain, which instrumented archives cannot serve.
if(NOT KRT_SANITIZE AND TARGET docs_hello)
  add_test(NAME docs.readme_first_program
    COMMAND ${CMAKE_COMMAND} -DMODE=readme -DSOURCE=${PROJECT_SOURCE_DIR} -DBUILD=${PROJECT_BINARY_DIR}
            -DPROGRAM_SOURCE=${krt_docs_out}/hello/hello.c -DEXPECTED=${krt_docs_out}/hello/expected.txt
            -DWORK=${krt_docs_out}/readme "-DEMULATOR=${KRT_EMULATOR}" -P ${krt_docs_check})
  set_tests_properties(docs.readme_first_program PROPERTIES TIMEOUT ${KRT_TEST_TIMEOUT})
endif()
