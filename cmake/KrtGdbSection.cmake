# cmake -DSCRIPT=gdb/krt-gdb.py -DOUT=FILE -P KrtGdbSection.cmake
# Writes the entry of a .debug_gdb_scripts section that carries SCRIPT
# inline, as assembler lines inside C string literals, for the asm statement
# that includes OUT (rts/core/xrThreads.cpp). The entry is gdb's inline
# Python form: the byte 4, the script's name and a newline, the script, and
# a NUL. Every character is escaped twice: once for the assembler's string,
# once for the C literal around it. The script must be ASCII without NUL.
file(READ ${SCRIPT} text)
if(NOT text MATCHES "^[\t\n -~]*$")
  message(FATAL_ERROR "${SCRIPT}: only printable ASCII, tabs and newlines can be carried inline")
endif()
string(REPLACE "\\" "\\\\\\\\" text "${text}")
string(REPLACE "\"" "\\\\\\\"" text "${text}")
string(REPLACE "\t" "\\\\t" text "${text}")
# Each line of the script: "\t.ascii \"LINE\\n\"\n"
string(REPLACE "\n" "\\\\n\\\"\\n\"\n\"\\t.ascii \\\"" text "${text}")
get_filename_component(name ${SCRIPT} NAME)
file(WRITE ${OUT}
  "/* Generated from gdb/${name} by cmake/KrtGdbSection.cmake. */\n"
  "\"\\t.byte 4\\n\"\n"
  "\"\\t.ascii \\\"${name}\\\\n\\\"\\n\"\n"
  "\"\\t.ascii \\\"${text}\\\"\\n\"\n"
  "\"\\t.byte 0\\n\"\n")
