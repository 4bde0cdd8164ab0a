# Reading Markdown and C text line by line in CMake. A CMake list splits at
# semicolons, is grouped by square brackets and escaped by backslashes, all
# of which C code is full of; so those characters travel as control
# characters while a text is a list of lines, and are put back on output.

string(ASCII 1 krt_md_semicolon)
string(ASCII 2 krt_md_open)
string(ASCII 3 krt_md_close)
string(ASCII 4 krt_md_backslash)

# krt_md_lines(FILE VAR): VAR := the lines of FILE, escaped, as a list.
function(krt_md_lines file var)
  file(READ ${file} text)
  string(REPLACE "\\" "${krt_md_backslash}" text "${text}")
  string(REPLACE ";" "${krt_md_semicolon}" text "${text}")
  string(REPLACE "[" "${krt_md_open}" text "${text}")
  string(REPLACE "]" "${krt_md_close}" text "${text}")
  # A final newline ends the last line; it opens no empty one.
  string(REGEX REPLACE "\n$" "" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(${var} "${lines}" PARENT_SCOPE)
endfunction()

# krt_md_unescape(VAR): the characters of VAR as they were in the file.
function(krt_md_unescape var)
  set(text "${${var}}")
  string(REPLACE "${krt_md_semicolon}" ";" text "${text}")
  string(REPLACE "${krt_md_open}" "[" text "${text}")
  string(REPLACE "${krt_md_close}" "]" text "${text}")
  string(REPLACE "${krt_md_backslash}" "\\" text "${text}")
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

# krt_md_write(FILE TEXT): writes TEXT (escaped) to FILE, touching it only
# when it changes, so that a reconfiguration rebuilds only what changed.
function(krt_md_write file text)
  krt_md_unescape(text)
  file(WRITE ${file}.new "${text}")
  configure_file(${file}.new ${file} COPYONLY)
  file(REMOVE ${file}.new)
endfunction()

# krt_md_blocks(FILE PREFIX): the fenced blocks of a Markdown file that
# start at column 0, with the HTML comment on the line just before each
# (its marker, or empty). Sets PREFIX_count and, for each block i from 0,
# PREFIX_i_lang (the fence's word), PREFIX_i_marker (the comment's text
# between "<!--" and "-->", trimmed), PREFIX_i_line (the line number of the
# fence) and PREFIX_i_text (the block's lines, each ended by a newline,
# escaped); and PREFIX_indented: the line numbers of C or C++ fences that do
# not start at column 0.
function(krt_md_blocks file prefix)
  krt_md_lines(${file} lines)
  set(count 0)
  set(number 0)
  set(inside FALSE)
  set(marker "")
  set(indented "")
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(inside)
      if(line STREQUAL "```")
        set(${prefix}_${count}_text "${text}" PARENT_SCOPE)
        math(EXPR count "${count} + 1")
        set(inside FALSE)
      else()
        string(APPEND text "${line}\n")
      endif()
    elseif(line MATCHES "^```([A-Za-z0-9+_-]*)$")
      set(${prefix}_${count}_lang "${CMAKE_MATCH_1}" PARENT_SCOPE)
      set(${prefix}_${count}_marker "${marker}" PARENT_SCOPE)
      set(${prefix}_${count}_line ${number} PARENT_SCOPE)
      set(text "")
      set(inside TRUE)
      set(marker "")
    elseif(line MATCHES "^<!--(.*)-->$")
      string(STRIP "${CMAKE_MATCH_1}" marker)
    else()
      if(line MATCHES "^[ \t]+```(c|cpp|c\\+\\+)$")
        list(APPEND indented ${number})
      endif()
      set(marker "")
    endif()
  endforeach()
  set(${prefix}_count ${count} PARENT_SCOPE)
  set(${prefix}_indented "${indented}" PARENT_SCOPE)
endfunction()
