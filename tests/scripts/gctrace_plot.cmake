# The collector trace's plot script (scripts/gctrace-plot) on a small trace;
# skipped, with the reason printed, where gnuplot is missing.
add_test(NAME scripts.GcTracePlotDrawsAWellFormedSvg
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/scripts/gctrace_plot_test.sh
          ${PROJECT_SOURCE_DIR}/scripts/gctrace-plot)
set_tests_properties(scripts.GcTracePlotDrawsAWellFormedSvg PROPERTIES SKIP_RETURN_CODE 77)
