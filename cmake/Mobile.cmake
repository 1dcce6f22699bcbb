# The mobile profile (QUORB_DESKTOP=OFF): the engine, the app and libquorb_jni.so with only what a
# phone app carries. No fontconfig (the fonts come from the assets), no librsvg at run time (the
# pictures are rendered by the build; the host draws the tag logo in a tag's colours), no QR code
# library (the host's share sheet), no desktop host and no desktop program.

# Unused functions and data are left out of the library.
add_compile_options(-ffunction-sections -fdata-sections)
# Every ELF file the profile links can be loaded on a kernel with 16 KB pages as well as 4 KB
# ones: its segments are aligned to 16 KB.
add_link_options(-Wl,-z,max-page-size=16384)

# The JNI headers: a phone toolchain's system headers have jni.h; elsewhere a JDK's (the
# declarations do not depend on the CPU, so the build machine's JDK serves a cross build).
if(NOT QUORB_JNI_INCLUDE_DIRS)
  find_path(QUORB_JNI_H_DIR jni.h
    HINTS $ENV{JAVA_HOME}/include /usr/lib/jvm/default-java/include)
  find_path(QUORB_JNI_MD_H_DIR jni_md.h
    HINTS ${QUORB_JNI_H_DIR} ${QUORB_JNI_H_DIR}/linux NO_CMAKE_FIND_ROOT_PATH)
  if(NOT QUORB_JNI_H_DIR)
    message(FATAL_ERROR "jni.h not found: set QUORB_JNI_INCLUDE_DIRS or JAVA_HOME")
  endif()
  set(QUORB_JNI_INCLUDE_DIRS ${QUORB_JNI_H_DIR})
  if(QUORB_JNI_MD_H_DIR)
    list(APPEND QUORB_JNI_INCLUDE_DIRS ${QUORB_JNI_MD_H_DIR})
  endif()
endif()
set(JNI_FOUND TRUE)
set(JNI_INCLUDE_DIRS ${QUORB_JNI_INCLUDE_DIRS})

# quorb_mobile_library(target): what the shared library a host loads is linked with. It exports
# the JNI load hook and the host activity's native methods only (cmake/jni-exports.map), so the
# linker can drop what nothing of those reaches; nothing may stay undefined.
function(quorb_mobile_library target)
  if(NOT TARGET ${target})
    message(FATAL_ERROR "${target} is not built: the JNI sources are missing")
  endif()
  target_link_options(${target} PRIVATE -Wl,--gc-sections -Wl,--exclude-libs,ALL
    -Wl,--no-undefined -Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/jni-exports.map)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
    ${CMAKE_SOURCE_DIR}/cmake/jni-exports.map)
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
endfunction()
