# How the operating-system layer sees files, decided here once for every
# source of rts/os and rts/channels, in this build and in the fuzzers'
# (tests/fuzz): through the system library's 64-bit file interface
# (_FILE_OFFSET_BITS) and with 64-bit times (_TIME_BITS, which the system
# library allows only together with the former). So a file of any size, or
# one last changed after 2038 or before 1901, is opened and examined like
# any other instead of failing with EOVERFLOW. The entry points keep their
# 32-bit arguments and records: no off_t or time_t reaches include/, so the
# programs and modules that call them may be built either way. Each source
# that depends on the setting checks the widths it was compiled with.
set(KRT_OS_LAYER_DEFINITIONS _FILE_OFFSET_BITS=64 _TIME_BITS=64)
get_filename_component(KRT_OS_LAYER_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

# krt_os_layer(TARGET SOURCES...): the setting for those of SOURCES that
# belong to the layer, as TARGET compiles them.
function(krt_os_layer target)
  foreach(source ${ARGN})
    get_filename_component(path ${source} ABSOLUTE)
    string(FIND "${path}" "${KRT_OS_LAYER_ROOT}/rts/os/" in_os)
    string(FIND "${path}" "${KRT_OS_LAYER_ROOT}/rts/channels/" in_channels)
    if(in_os EQUAL 0 OR in_channels EQUAL 0)
      set_property(SOURCE ${path} TARGET_DIRECTORY ${target} APPEND PROPERTY
                   COMPILE_DEFINITIONS ${KRT_OS_LAYER_DEFINITIONS})
    endif()
  endforeach()
endfunction()
