# The summary of `make bench` (scripts/bench-summary, run by python3 as the
# Makefile runs it) on result files with made-up figures: its table, met /
# not met, the emulated head, the chart, and the space-time curve's table,
# checks and chart; nothing is timed.
add_test(NAME scripts.BenchSummaryTableAndChart
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/scripts/bench_summary_test.sh
          ${PROJECT_SOURCE_DIR}/scripts/bench-summary ${CMAKE_CURRENT_SOURCE_DIR}/scripts/bench_summary
          ${CMAKE_CURRENT_BINARY_DIR}/bench_summary)
# (python on the host, emulated or not: 83 s was seen at a load of 20)
set_tests_properties(scripts.BenchSummaryTableAndChart PROPERTIES TIMEOUT 300)
