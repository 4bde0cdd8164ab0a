# The record that the uninstall (cmake/KrtUninstall.cmake) works from:
# install_record.txt in the build folder, one line per installed file
# ("file PATH") and per folder an install created below its prefix
# ("dir PATH"). Every install from the build folder adds to it, so that a
# second install into the same prefix keeps the folders the first one made,
# and an install into another prefix is undone too. Installs into the build
# folder itself (CPack's staging, the tests' scratch prefixes) are not
# recorded. CMake's install_manifest.txt is no help here: it lists the files
# of the last install only, whatever it was, and no folders.
#
# Run inside the install script (cmake_install.cmake): krt_install_begin
# is its first rule, krt_install_end its last.

# krt_install_begin(DESTINATIONS): notes which folders on the way from the
# prefix to each destination (relative to the prefix) do not exist yet.
# The prefix itself is never noted, made by the install or not.
macro(krt_install_begin destinations)
  cmake_path(SET krt_install_root NORMALIZE "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  string(REGEX REPLACE "(.)/+$" "\\1" krt_install_root "${krt_install_root}")
  set(krt_install_missing "")
  foreach(krt_dest ${destinations})
    cmake_path(SET krt_dir NORMALIZE "${krt_install_root}/${krt_dest}")
    while(NOT krt_dir STREQUAL krt_install_root AND NOT IS_DIRECTORY "${krt_dir}")
      list(APPEND krt_install_missing "${krt_dir}")
      get_filename_component(krt_dir "${krt_dir}" DIRECTORY)
    endwhile()
  endforeach()
  list(REMOVE_DUPLICATES krt_install_missing)
endmacro()

# krt_install_end(BUILD_DIR): adds the files installed and the folders made
# to BUILD_DIR/install_record.txt.
function(krt_install_end build_dir)
  file(REAL_PATH "${krt_install_root}" root)
  file(REAL_PATH "${build_dir}" build)
  string(FIND "${root}/" "${build}/" inside)
  if(inside EQUAL 0)
    return()
  endif()
  set(record "${build_dir}/install_record.txt")
  set(lines "")
  if(EXISTS "${record}")
    file(STRINGS "${record}" lines)
  endif()
  foreach(f ${CMAKE_INSTALL_MANIFEST_FILES})
    list(APPEND lines "file ${f}")
  endforeach()
  foreach(d ${krt_install_missing})
    if(IS_DIRECTORY "${d}")
      list(APPEND lines "dir ${d}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES lines)
  list(JOIN lines "\n" text)
  file(WRITE "${record}" "${text}\n")
endfunction()
