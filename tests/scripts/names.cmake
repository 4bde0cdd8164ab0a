# The check of the names an archive defines (scripts/check-names.sh), run on
# a sample archive built as the libraries are, with a name of every kind it
# must accept or refuse.
add_library(scripts_names_sample STATIC scripts/names_sample.cpp scripts/names_sample_forgotten.cpp)
target_include_directories(scripts_names_sample PRIVATE ${PROJECT_SOURCE_DIR}/include)
target_compile_options(scripts_names_sample PRIVATE -fvisibility=hidden -fno-exceptions -fno-rtti)
add_test(NAME scripts.CheckNamesRefusesStrayNamesAndWrongVisibility
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/scripts/check_names_test.sh
          ${PROJECT_SOURCE_DIR}/scripts/check-names.sh ${CMAKE_NM} ${CMAKE_READELF}
          $<TARGET_FILE:scripts_names_sample> ${CMAKE_CURRENT_SOURCE_DIR}/scripts/names_sample.h
          ${CMAKE_CURRENT_SOURCE_DIR}/scripts/names_allowed.txt)
