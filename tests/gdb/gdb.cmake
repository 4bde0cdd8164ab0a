# The debugger's commands (gdb/krt-gdb.py): gdb in batch mode on a program
# stopped in a second coroutine, inside nested protected blocks, each
# command's output compared with what the program prints of itself (live,
# and on the core file of the program ended there); and the
# copy of the commands that every program carries in its .debug_gdb_scripts
# section. Without gdb (scripts/install-deps.sh installs it) they are left
# out, saying so.
find_program(KRT_GDB NAMES gdb-multiarch gdb)
if(NOT KRT_GDB)
  message(STATUS "krt: the gdb tests left out: gdb not found (install gdb)")
  return()
endif()

krt_program(gdb_stopped gdb/stopped.c)
set_target_properties(gdb_stopped PROPERTIES OUTPUT_NAME stopped
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/gdb)
set(krt_gdb_test ${CMAKE_CURRENT_SOURCE_DIR}/gdb/gdb_test.sh)
# A build for emulation runs the program under qemu-i386 on any host.
set(krt_gdb_env "")
if(KRT_EMULATED)
  set(krt_gdb_env KRT_EMULATE=1)
endif()
foreach(how live core)
  set(name gdb.CommandsShowWhatTheProgramKnows_${how})
  add_test(NAME ${name} COMMAND bash ${krt_gdb_test} ${how} $<TARGET_FILE:gdb_stopped>
           ${PROJECT_SOURCE_DIR}/scripts/host-mode.sh ${KRT_GDB})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${KRT_TEST_TIMEOUT} SKIP_RETURN_CODE 77
                       ENVIRONMENT "${krt_gdb_env}")
endforeach()
add_test(NAME gdb.ProgramsCarryTheCommands
  COMMAND bash ${krt_gdb_test} section $<TARGET_FILE:gdb_stopped>
          ${PROJECT_SOURCE_DIR}/gdb/krt-gdb.py ${CMAKE_OBJCOPY} ${KRT_GDB})
set_tests_properties(gdb.ProgramsCarryTheCommands PROPERTIES TIMEOUT ${KRT_TEST_TIMEOUT})
