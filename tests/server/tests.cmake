# The server and contract tests start a PostgreSQL cluster and quorb-server once per program
# (tests/server/helpers/TestBackend.h), so each program is one CTest test, not one per case.
pkg_check_modules(LIBPQ_TESTS REQUIRED IMPORTED_TARGET libpq)
# tests/server/faults is its own program (test_server_faults): each of its cases starts a
# primary, a standby and servers of its own, and stops or kills them. tests/server/cluster
# (test_server_cluster, label "cluster") does the same with etcd and Patroni.
foreach(dir server contract server/faults server/cluster)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/helpers/")
  if(dir STREQUAL "server")
    list(FILTER sources EXCLUDE REGEX "/(faults|cluster)/")
  endif()
  string(REPLACE "/" "_" name ${dir})
  if(NOT sources)
    continue()
  endif()
  add_executable(test_${name} ${sources})
  target_include_directories(test_${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(test_${name} PRIVATE quorb_services_remote quorb_services PkgConfig::LIBPQ_TESTS
    GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(test_${name} PRIVATE QUORB_SERVER_BIN="$<TARGET_FILE:quorb-server>"
    QUORB_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  add_dependencies(test_${name} quorb-server)
  if(dir STREQUAL "contract" AND TARGET quorb)
    # The desktop program run over a server (quorb --backend=URL).
    target_link_libraries(test_${name} PRIVATE quorb_test_support)
    add_dependencies(test_${name} quorb)
    target_compile_definitions(test_${name} PRIVATE QUORB_PROGRAM="$<TARGET_FILE:quorb>")
  endif()
  if(dir STREQUAL "server")
    # The sign-in providers' checks are tested in the program too, with a loopback issuer.
    target_link_libraries(test_${name} PRIVATE quorb_server)
  endif()
  add_test(NAME ${name} COMMAND test_${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300)
  if(dir STREQUAL "server/cluster")
    target_compile_definitions(test_${name} PRIVATE QUORB_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    set_tests_properties(${name} PROPERTIES LABELS cluster TIMEOUT 600)
  endif()
endforeach()

# `make server` stops what it starts (a script: Ctrl-C, SIGTERM, and the run after a crash).
add_test(NAME MakeServer.StopsItsServerAndPostgreSQL
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/server/scripts/make-server-stops.sh ${CMAKE_BINARY_DIR})
set_tests_properties(MakeServer.StopsItsServerAndPostgreSQL PROPERTIES TIMEOUT 180)
