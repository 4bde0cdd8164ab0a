# What `cmake --install` puts under the prefix, and the Debian package that
# holds the same tree:
#   include/krt/           every header of include/, and krt_version.h
#   lib/librts.a, lib/librtsupport.a, lib/libx11macros.a (when built)
#   lib/pkgconfig/krt.pc   (krt-x11macros.pc with x11macros)
#   lib/cmake/krt/         krtConfig.cmake, its version files and the targets
#                          (with x11macros: its targets, and krtMotif.cmake,
#                          which finds Motif and the X libraries where the
#                          package is used)
#   share/gdb/krt/krt-gdb.py  the debugger's commands, for gdb's `source`
#   share/krt/rts_uses_support.h, share/krt/documented-names.txt  the lists
#                          the guide tells a compiler writer to read: what
#                          rts uses of rtsupport's modules, and every name
#                          the libraries define
#                          (programs carry them too: docs/debugger.md)
# Nothing in the tree names the prefix: the pkg-config file finds it from its
# own place and the CMake package from its own, so the tree can be installed
# with any --prefix or DESTDIR, packaged, unpacked elsewhere and moved. Nor
# does anything name a folder of the build machine: what x11macros needs of
# the system is found again on the machine that uses it.
#
# Installing needs only the libraries built (target krt_libraries), and each
# install outside the build folder is recorded for the uninstall
# (cmake/KrtInstallRecord.cmake).
include(CMakePackageConfigHelpers)

set(krt_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/krt)
set(krt_pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
set(krt_gdb_dir ${CMAKE_INSTALL_DATADIR}/gdb/krt)
set(krt_share_dir ${CMAKE_INSTALL_DATADIR}/krt)

# ---- The record of what was installed: first and last install rules ----
set(krt_install_dirs ${KRT_INSTALL_INCLUDEDIR} ${CMAKE_INSTALL_LIBDIR} ${krt_pc_dir} ${krt_cmake_dir}
    ${krt_gdb_dir} ${krt_share_dir})
install(CODE "include(\"${PROJECT_SOURCE_DIR}/cmake/KrtInstallRecord.cmake\")
krt_install_begin(\"${krt_install_dirs}\")")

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
install(TARGETS rts rtsupport krt_program EXPORT krtTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(EXPORT krtTargets NAMESPACE krt:: DESTINATION ${krt_cmake_dir})
# x11macros in a file of its own, which krtConfig.cmake loads once
# krtMotif.cmake has found what krt::x11macros links (krt::Motif).
set(KRT_WITH_X11MACROS FALSE)
if(TARGET x11macros)
  set(KRT_WITH_X11MACROS TRUE)
  install(TARGETS x11macros EXPORT krtX11macrosTargets
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
          PUBLIC_HEADER DESTINATION ${KRT_INSTALL_INCLUDEDIR})
  install(EXPORT krtX11macrosTargets NAMESPACE krt:: DESTINATION ${krt_cmake_dir})
  install(FILES cmake/krtMotif.cmake DESTINATION ${krt_cmake_dir})
endif()

configure_package_config_file(cmake/krtConfig.cmake.in krtConfig.cmake
                              INSTALL_DESTINATION ${krt_cmake_dir} NO_SET_AND_CHECK_MACRO)
# The version files: the same major and minor version only, and a project
# that builds for i386 in every language (cmake/krtConfigVersion.cmake).
write_basic_package_version_file(krtConfigVersionSameMinor.cmake
                                 COMPATIBILITY SameMinorVersion ARCH_INDEPENDENT)
install(FILES ${PROJECT_BINARY_DIR}/krtConfig.cmake cmake/krtConfigVersion.cmake
              ${PROJECT_BINARY_DIR}/krtConfigVersionSameMinor.cmake
        DESTINATION ${krt_cmake_dir})

# ---- The debugger's commands ----
install(FILES gdb/krt-gdb.py DESTINATION ${krt_gdb_dir})
install(FILES rts/rts_uses_support.h scripts/documented-names.txt DESTINATION ${krt_share_dir})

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

# ---- The record's last rule, and the uninstall ----
# (last, after every rule above; `make uninstall` runs the same script)
install(CODE "krt_install_end(\"${PROJECT_BINARY_DIR}\")")
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/KrtUninstall.cmake
  COMMENT "Removing what the installs from this build folder put in place" VERBATIM)
