# cmake -DBUILD_DIR=<build folder> -P cmake/KrtUninstall.cmake
# (`make uninstall`, or the target uninstall of a build)
#
# Undoes the installs from BUILD_DIR as its install_record.txt lists them
# (cmake/KrtInstallRecord.cmake): removes every file, then every folder an
# install made, deepest first, when it is empty; a folder that holds
# anything else stays, and so do the prefix and every folder that was
# there before. The record goes last, so a second run finds nothing to do.
cmake_minimum_required(VERSION 3.24)
if(NOT BUILD_DIR)
  message(FATAL_ERROR "usage: cmake -DBUILD_DIR=<build folder> -P ${CMAKE_CURRENT_LIST_FILE}")
endif()
set(record "${BUILD_DIR}/install_record.txt")
if(NOT EXISTS "${record}")
  message(STATUS "Nothing to uninstall: ${record} does not exist (no install from ${BUILD_DIR})")
  return()
endif()

file(STRINGS "${record}" lines)
set(dirs "")
foreach(line ${lines})
  if(line MATCHES "^file (.+)$")
    set(path "${CMAKE_MATCH_1}")
    if(EXISTS "${path}" OR IS_SYMLINK "${path}")
      file(REMOVE "${path}")
      message(STATUS "Removed: ${path}")
    else()
      message(STATUS "Already gone: ${path}")
    endif()
  elseif(line MATCHES "^dir (.+)$")
    list(APPEND dirs "${CMAKE_MATCH_1}")
  endif()
endforeach()

# Deepest first: a folder's own folders go before it.
list(SORT dirs COMPARE NATURAL ORDER DESCENDING)
foreach(dir ${dirs})
  if(NOT IS_DIRECTORY "${dir}")
    continue()
  endif()
  file(GLOB entries LIST_DIRECTORIES true "${dir}/*" "${dir}/.*")
  if(entries)
    message(STATUS "Kept: ${dir} (not empty)")
  else()
    file(REMOVE_RECURSE "${dir}")
    message(STATUS "Removed folder: ${dir}")
  endif()
endforeach()
file(REMOVE "${record}")
