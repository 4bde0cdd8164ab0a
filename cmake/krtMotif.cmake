# What x11macros links and includes besides krt: Motif (libXm), the X
# toolkit (libXt), Xlib (libX11), and freetype2's headers, which Motif's
# text headers reach through Xft. Found on the machine that includes this
# file: the build (cmake/KrtOptions.cmake) and, installed beside
# krtConfig.cmake, every project that uses the installed x11macros, so that
# nothing of the build machine's folders goes into the package.
#
# Defines the imported target krt::Motif when everything is found, and sets
#   krt_Motif_FOUND    TRUE or FALSE
#   krt_Motif_MISSING  what is missing, one entry each, with the Debian
#                      package that has it
# The cache variables KRT_LIBXM, KRT_LIBXT, KRT_LIBX11, KRT_XM_INCLUDE_DIR,
# KRT_XT_INCLUDE_DIR and KRT_FREETYPE_INCLUDE_DIR may name the files
# instead of the search. Searched as the including project searches, so that
# project must be configured for i386 (-m32 or a toolchain file).
set(krt_Motif_MISSING "")

# krt_motif_find(VAR find_library|find_path NAME WHAT PACKAGE [options...])
macro(krt_motif_find var command name what package)
  cmake_language(CALL ${command} ${var} ${name} ${ARGN})
  if(NOT ${var} OR NOT EXISTS "${${var}}")
    list(APPEND krt_Motif_MISSING "${what} not found (install ${package})")
  endif()
endmacro()

krt_motif_find(KRT_LIBXM find_library Xm "Motif (libXm)" libmotif-dev:i386)
krt_motif_find(KRT_XM_INCLUDE_DIR find_path Xm/Xm.h "Motif's headers (Xm/Xm.h)" libmotif-dev:i386)
krt_motif_find(KRT_LIBXT find_library Xt "the X toolkit (libXt)" libxt-dev:i386)
krt_motif_find(KRT_XT_INCLUDE_DIR find_path X11/IntrinsicP.h "the X toolkit's headers (X11/IntrinsicP.h)"
               libxt-dev:i386)
krt_motif_find(KRT_LIBX11 find_library X11 "Xlib (libX11)" libx11-dev:i386)
krt_motif_find(KRT_FREETYPE_INCLUDE_DIR find_path ft2build.h "freetype2's headers (ft2build.h)"
               libfreetype-dev:i386 PATH_SUFFIXES freetype2)

if(krt_Motif_MISSING)
  set(krt_Motif_FOUND FALSE)
else()
  set(krt_Motif_FOUND TRUE)
  if(NOT TARGET krt::Motif)
    add_library(krt::Motif INTERFACE IMPORTED)
    set_target_properties(krt::Motif PROPERTIES
      INTERFACE_INCLUDE_DIRECTORIES
        "${KRT_XM_INCLUDE_DIR};${KRT_XT_INCLUDE_DIR};${KRT_FREETYPE_INCLUDE_DIR}"
      INTERFACE_LINK_LIBRARIES "${KRT_LIBXM};${KRT_LIBXT};${KRT_LIBX11}")
  endif()
endif()
