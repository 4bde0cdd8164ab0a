# What `cmake --install` puts under the prefix, and the Debian package that
# holds the same tree:
#   include/krt/           every header of include/, and krt_version.h
#   lib/librts.a, lib/librtsupport.a, lib/libx11macros.a (when built)
#   lib/pkgconfig/krt.pc   (krt-x11macros.pc with x11macros)
#   lib/cmake/krt/         krtConfig.cmake, its version file and the targets
# Nothing in the tree names the prefix: the pkg-config file finds it from its
# own place and the CMake package from its own, so the tree can be installed
# with any --prefix or DESTDIR, packaged, unpacked elsewhere and moved.
include(CMakePackageConfigHelpers)

set(krt_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/krt)
set(krt_pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# ---- Headers ----
file(GLOB krt_headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/include/*.h)
install(FILES ${krt_headers} ${PROJECT_BINARY_DIR}/include/krt_version.h
        DESTINATION ${KRT_INSTALL_INCLUDEDIR})

# ---- Libraries and the CMake package ----
# krt::krt is what a program links (krt_program here): both archives as a
# link group, libm, and -m32, which the build tree gets from the toolchain
# file and an installed tree's user might not pass.
set_target_properties(krt_program PROPERTIES EXPORT_NAME krt)
target_compile_options(krt_program INTERFACE $<INSTALL_INTERFACE:-m32>)
target_link_options(krt_program INTERFACE $<INSTALL_INTERFACE:-m32>)
set(krt_exported rts rtsupport krt_program)
set(KRT_WITH_X11MACROS FALSE)
if(TARGET x11macros)
  list(APPEND krt_exported x11macros)
  set(KRT_WITH_X11MACROS TRUE)
endif()
install(TARGETS ${krt_exported} EXPORT krtTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        PUBLIC_HEADER DESTINATION ${KRT_INSTALL_INCLUDEDIR})
install(EXPORT krtTargets NAMESPACE krt:: DESTINATION ${krt_cmake_dir})

configure_package_config_file(cmake/krtConfig.cmake.in krtConfig.cmake
                              INSTALL_DESTINATION ${krt_cmake_dir} NO_SET_AND_CHECK_MACRO)
# Before 1.0 a minor step may change the record layouts that generated code
# is compiled against, so only the same major and minor version will do.
# The version file also refuses a consumer that is not building for 32 bits.
write_basic_package_version_file(krtConfigVersion.cmake COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/krtConfig.cmake ${PROJECT_BINARY_DIR}/krtConfigVersion.cmake
        DESTINATION ${krt_cmake_dir})

# ---- pkg-config ----
# The prefix is found from the file's own folder (lib/pkgconfig).
file(RELATIVE_PATH krt_pc_to_prefix /${krt_pc_dir} /)
set(KRT_PC_PREFIX "\${pcfiledir}/${krt_pc_to_prefix}")
string(REGEX REPLACE "/$" "" KRT_PC_PREFIX "${KRT_PC_PREFIX}")
configure_file(cmake/krt.pc.in krt.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/krt.pc DESTINATION ${krt_pc_dir})
if(KRT_WITH_X11MACROS)
  configure_file(cmake/krt-x11macros.pc.in krt-x11macros.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/krt-x11macros.pc DESTINATION ${krt_pc_dir})
endif()

# ---- Debian package (cpack -G DEB, `make package`) ----
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME krt-dev)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "krt developers <krt@invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Run-time library for Modula-2 and Oberon-2 programs on 32-bit x86 Linux")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "The static libraries rts and rtsupport that every compiled Modula-2 or\nOberon-2 program links, the C headers that generated code includes, a\npkg-config file and a CMake package.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)
# A program links the archives with the 32-bit C library and libm.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6-dev")
if(KRT_WITH_X11MACROS)
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libmotif-dev, libxt-dev, libx11-dev")
endif()
include(CPack)
