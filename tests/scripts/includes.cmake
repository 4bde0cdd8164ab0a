# The check of the tree's includes (scripts/check-includes.sh, run by the
# contract check of every build), run on a scratch tree that the test lays
# out, once as it may be and once with each include it must refuse.
add_test(NAME scripts.CheckIncludesRefusesClimbingAndSupportOnlyHeaders
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/scripts/check_includes_test.sh
          ${PROJECT_SOURCE_DIR}/scripts/check-includes.sh ${CMAKE_CURRENT_BINARY_DIR}/includes_tree)
