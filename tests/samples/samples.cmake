# Tests of the Windows samples (included from tests/CMakeLists.txt).
#
# test_samples (GoogleTest, this folder's *.cpp): mousetest.c built for the
# host against win32_stub/windows.h; the layout of the i686 files and the
# link against the i686 DLLs, read with a small PE reader and objdump.
set(samples_dir ${CMAKE_CURRENT_SOURCE_DIR}/samples)
set(samples_out ${CMAKE_CURRENT_BINARY_DIR}/samples)
file(MAKE_DIRECTORY ${samples_out})
target_sources(test_samples PRIVATE ${PROJECT_SOURCE_DIR}/samples/mousetest/mousetest.c)
target_include_directories(test_samples PRIVATE ${samples_dir}/win32_stub)
target_compile_definitions(test_samples PRIVATE
  KRT_WINDOWS_I686_DIR="${CMAKE_BINARY_DIR}/windows-i686"
  KRT_MINGW_OBJDUMP="${KRT_MINGW_OBJDUMP}")
add_dependencies(test_samples windows_i686)

# Helpers of the Wine tests, built for x86-64 as the tools they sit beside
# (no emulator, no sanitizer): the screenshot pixel reader, and the probe
# that tells whether this host runs i386 code natively (a 32-bit probe would
# run under a registered emulator and prove nothing).
foreach(tool xwdpixel i386probe)
  add_custom_command(OUTPUT ${samples_out}/${tool}
    COMMAND ${CMAKE_C_COMPILER} -m64 -O1 -no-pie -o ${samples_out}/${tool}
            ${samples_dir}/tools/${tool}.c
    DEPENDS ${samples_dir}/tools/${tool}.c)
  add_custom_target(${tool} ALL DEPENDS ${samples_out}/${tool})
endforeach()
add_dependencies(test_samples xwdpixel i386probe windows_x86_64)

# The Wine runs. wine64: the x86_64 twins under 64-bit Wine, always. wine32:
# the i686 deliverables under 32-bit Wine where the probe finds native i386
# (elsewhere they report why and are skipped, exit status 77). The runs of
# one architecture share a Wine prefix, so they take turns. Each takes some
# 20 s on a loaded machine when it makes the prefix, 5 s after. The scripts'
# own waits bound only what never comes (the prefix: 600 s); the test's
# limit lies well beyond the longest of them and a whole run.
foreach(arch x86_64 i686)
  if(arch STREQUAL x86_64)
    set(name wine64)
  else()
    set(name wine32)
  endif()
  add_test(NAME samples.${name}.mousetest
    COMMAND bash ${samples_dir}/wine_mousetest.sh ${arch} ${CMAKE_BINARY_DIR} ${samples_out}
            ${samples_out}/screenshots-${arch})
  add_test(NAME samples.${name}.dlls
    COMMAND bash ${samples_dir}/wine_dlls.sh ${arch} ${CMAKE_BINARY_DIR} ${samples_out})
  set_tests_properties(samples.${name}.mousetest samples.${name}.dlls PROPERTIES
    SKIP_RETURN_CODE 77 RESOURCE_LOCK wine-${arch} TIMEOUT 1200)
endforeach()
