# The Windows samples (samples/CMakeLists.txt) as external projects built
# with Debian's mingw-w64 cross compilers: windows_i686 makes the
# deliverables mousetest.exe, plusdemo.dll and minusdemo.dll in
# <build>/windows-i686; windows_x86_64 makes their 64-bit test twins in
# <build>/windows-x86_64 (64-bit Wine runs those where 32-bit Wine cannot).
# Included when KRT_BUILD_WINDOWS_SAMPLES is on: cmake/KrtOptions.cmake has
# found the cross compilers (KRT_MINGW_GCC_<arch>) and KRT_MINGW_OBJDUMP.
include(ExternalProject)

foreach(arch i686 x86_64)
  ExternalProject_Add(windows_${arch}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}/samples
    BINARY_DIR ${CMAKE_BINARY_DIR}/windows-${arch}
    CMAKE_ARGS -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64.cmake
               -DKRT_WINDOWS_ARCH=${arch}
               -DCMAKE_BUILD_TYPE=Release
    BUILD_ALWAYS ON
    INSTALL_COMMAND ""
    USES_TERMINAL_BUILD OFF)
endforeach()
