# Precompiled headers: the standard and test-framework headers that nearly every file includes are
# parsed once for the whole build. A big header that few files use (JSON) would cost more to load
# into every file than it saves. There are two: the libraries' (position-independent code) and the
# test programs' (position-independent executables, with GoogleTest), since GCC takes a header
# only with the settings it was made with; each is made by a target of its own and reused by
# every target of its kind. -Winvalid-pch says so should a target's settings ever drift from it.
option(QUORB_PCH "precompile the common headers once for all targets" ON)
set(QUORB_PCH_HEADERS <string> <vector> <memory> <functional> <algorithm> <map> <mutex> <cmath>
  <cstdint>)

# quorb_precompile(target LIBRARY|TEST)
function(quorb_precompile target kind)
  if(NOT QUORB_PCH)
    return()
  endif()
  set(source ${CMAKE_BINARY_DIR}/placeholder_pch.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// What the shared precompiled headers are made with.\nint main() {}\n")
  endif()
  if(kind STREQUAL "TEST")
    set(provider quorb_pch_test)
    if(NOT TARGET ${provider})
      add_executable(${provider} ${source})
      target_precompile_headers(${provider} PRIVATE ${QUORB_PCH_HEADERS} <gtest/gtest.h>)
      target_link_libraries(${provider} PRIVATE GTest::gtest)
    endif()
  else()
    set(provider quorb_pch)
    if(NOT TARGET ${provider})
      add_library(${provider} STATIC ${source})
      target_precompile_headers(${provider} PRIVATE ${QUORB_PCH_HEADERS})
    endif()
  endif()
  target_precompile_headers(${target} REUSE_FROM ${provider})
  target_compile_options(${target} PRIVATE -Winvalid-pch)
endfunction()

# quorb_library(NAME DIRS dir... [EXCLUDE path...] [FILES file...])
# A static library of every .cpp under the given folders, minus the excluded files and folders,
# plus the single files named.
# An empty layer still gives a (placeholder) library so that others can link to it.
function(quorb_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;EXCLUDE;FILES" ${ARGN})
  set(sources)
  foreach(dir ${ARG_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
    list(APPEND sources ${found})
  endforeach()
  foreach(ex ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${ex}(/|$)")
  endforeach()
  foreach(file ${ARG_FILES})
    list(APPEND sources ${CMAKE_SOURCE_DIR}/${file})
  endforeach()
  if(NOT sources)
    set(placeholder ${CMAKE_BINARY_DIR}/placeholder_${name}.cpp)
    file(WRITE ${placeholder} "// ${name} has no sources yet.\n")
    set(sources ${placeholder})
  endif()
  add_library(${name} STATIC ${sources})
  quorb_precompile(${name} LIBRARY)
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${name} PUBLIC
    QUORB_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    QUORB_ASSET_DIR="${CMAKE_BINARY_DIR}/assets"
    QUORB_ARTIFACT_DIR="${CMAKE_BINARY_DIR}/test-artifacts")
endfunction()

# quorb_test_dir(DIR LIBS lib...)
# One GoogleTest executable, test_<name>, of every .cpp under tests/DIR; each test case is its own
# CTest test. A tests/DIR/extra.cmake, when present, is included afterwards for what a folder needs
# beyond that (helper programs, labels, environment).
function(quorb_test_dir dir)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/helpers/")
  if(NOT sources)
    return()
  endif()
  string(REPLACE "/" "_" name ${dir})
  set(target test_${name})
  add_executable(${target} ${sources})
  quorb_precompile(${target} TEST)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  target_compile_definitions(${target} PRIVATE QUORB_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  # Cases are listed when ctest runs, not at build time: no test program runs during the build
  # (where a parallel link could still hold it open: "Text file busy").
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 300)
  set(QUORB_TEST_TARGET ${target})
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/extra.cmake)
    include(${CMAKE_CURRENT_SOURCE_DIR}/${dir}/extra.cmake)
  endif()
endfunction()

# quorb_link_check(lib... [ANSWERED_BY lib...])
# Links each layer's library whole into a shared object of its own with nothing left undefined,
# against only the layers it declares: a call into a layer it may not use fails the build here,
# even where the program's link would find the symbol in another layer's library. ANSWERED_BY
# names what implements a port's inbound calls (the host callbacks, which the app defines).
function(quorb_link_check)
  cmake_parse_arguments(ARG "" "" "ANSWERED_BY" ${ARGN})
  set(placeholder ${CMAKE_BINARY_DIR}/placeholder_link_check.cpp)
  if(NOT EXISTS ${placeholder})
    file(WRITE ${placeholder} "// Each layer's library, linked whole.\n")
  endif()
  foreach(lib ${ARG_UNPARSED_ARGUMENTS})
    add_library(${lib}_link_check SHARED ${placeholder})
    target_link_libraries(${lib}_link_check PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>"
      ${ARG_ANSWERED_BY})
    target_link_options(${lib}_link_check PRIVATE -Wl,--no-undefined)
  endforeach()
endfunction()

# quorb_assets(file...)
# Declares files laid out under ${QUORB_ASSET_DIR} as assets the app needs at run time: they are
# listed in the asset folder's manifest (which the program checks at start) and installed under
# share/quorb.
function(quorb_assets)
  foreach(file ${ARGN})
    file(RELATIVE_PATH rel ${QUORB_ASSET_DIR} ${file})
    set_property(GLOBAL APPEND PROPERTY QUORB_ASSET_FILES ${rel})
  endforeach()
endfunction()

# quorb_linked_asset(file target)
# An asset laid out as a copy of target (a file another Debian package provides) in the build, and
# installed as a symbolic link to it.
function(quorb_linked_asset file target)
  file(RELATIVE_PATH rel ${QUORB_ASSET_DIR} ${file})
  set_property(GLOBAL APPEND PROPERTY QUORB_ASSET_FILES ${rel})
  set_property(GLOBAL APPEND PROPERTY QUORB_ASSET_LINKS "${rel}|${target}")
endfunction()

# quorb_asset_manifest()
# Writes ${QUORB_ASSET_DIR}/manifest.txt from every quorb_assets() call, and installs the assets
# with it. Called once, after every folder that lays out assets.
function(quorb_asset_manifest)
  get_property(files GLOBAL PROPERTY QUORB_ASSET_FILES)
  list(REMOVE_DUPLICATES files)
  list(SORT files)
  list(JOIN files "\n" text)
  file(GENERATE OUTPUT ${QUORB_ASSET_DIR}/manifest.txt CONTENT "${text}\n")
  get_property(links GLOBAL PROPERTY QUORB_ASSET_LINKS)
  set(linked)
  foreach(link ${links})
    string(REPLACE "|" ";" pair ${link})
    list(GET pair 0 rel)
    list(GET pair 1 target)
    list(APPEND linked ${rel})
    # Relative when the file is under the same prefix (a package for /usr), so that the link
    # holds wherever the tree is mounted; absolute otherwise.
    install(CODE "
      set(final \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/quorb/${rel}\")
      get_filename_component(dir \"\${final}\" DIRECTORY)
      set(to \"${target}\")
      string(FIND \"${target}\" \"\${CMAKE_INSTALL_PREFIX}/\" at)
      if(at EQUAL 0)
        file(RELATIVE_PATH to \"\${dir}\" \"${target}\")
      endif()
      file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${dir}\")
      message(STATUS \"Linking: \$ENV{DESTDIR}\${final} -> \${to}\")
      file(CREATE_LINK \"\${to}\" \"\$ENV{DESTDIR}\${final}\" SYMBOLIC)"
      COMPONENT app)
  endforeach()
  foreach(rel ${files})
    if(rel IN_LIST linked)
      continue()
    endif()
    get_filename_component(dir ${rel} DIRECTORY)
    install(FILES ${QUORB_ASSET_DIR}/${rel} DESTINATION ${CMAKE_INSTALL_DATADIR}/quorb/${dir}
      COMPONENT app)
  endforeach()
  install(FILES ${QUORB_ASSET_DIR}/manifest.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/quorb
    COMPONENT app)
endfunction()

# quorb_program_path(VAR target)
# The path a test starts `target` by: the program itself, or in a cross build a script beside it
# that runs it through the emulator (CMAKE_CROSSCOMPILING_EMULATOR), since the build machine
# cannot execute it directly.
function(quorb_program_path var target)
  if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR)
    set(script ${CMAKE_BINARY_DIR}/emulated/${target})
    list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator)
    file(GENERATE OUTPUT ${script}
      CONTENT "#!/bin/sh\nexec ${emulator} $<TARGET_FILE:${target}> \"$@\"\n"
      FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
        WORLD_READ WORLD_EXECUTE)
    set(${var} ${script} PARENT_SCOPE)
  else()
    set(${var} $<TARGET_FILE:${target}> PARENT_SCOPE)
  endif()
endfunction()
