# The server and contract tests start a PostgreSQL cluster and quorb-server once per program
# (tests/server/helpers/TestBackend.h), so each program is one CTest test, not one per case.
pkg_check_modules(LIBPQ_TESTS REQUIRED IMPORTED_TARGET libpq)
foreach(dir server contract)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/helpers/")
  if(NOT sources)
    continue()
  endif()
  add_executable(test_${dir} ${sources})
  target_include_directories(test_${dir} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(test_${dir} PRIVATE quorb_services_remote quorb_services PkgConfig::LIBPQ_TESTS
    GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(test_${dir} PRIVATE QUORB_SERVER_BIN="$<TARGET_FILE:quorb-server>")
  add_dependencies(test_${dir} quorb-server)
  if(dir STREQUAL "contract" AND TARGET quorb)
    # The desktop program run over a server (quorb --backend=URL).
    target_link_libraries(test_${dir} PRIVATE quorb_test_support)
    add_dependencies(test_${dir} quorb)
    target_compile_definitions(test_${dir} PRIVATE QUORB_PROGRAM="$<TARGET_FILE:quorb>")
  endif()
  add_test(NAME ${dir} COMMAND test_${dir})
  set_tests_properties(${dir} PROPERTIES TIMEOUT 300)
endforeach()
