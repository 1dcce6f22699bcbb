# The tag page in a real browser (test_web, label "browser"): a PostgreSQL cluster and
# quorb-server with the seed, then tests/web/tag-page.mjs in Chromium headless. Its npm packages
# are installed by scripts/install-deps (npm ci).
add_executable(test_web ${CMAKE_CURRENT_SOURCE_DIR}/web/BrowserTest.cpp)
target_include_directories(test_web PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(test_web PRIVATE quorb_base quorb_services_remote quorb_services
  PkgConfig::LIBPQ_TESTS GTest::gtest GTest::gtest_main Threads::Threads)
target_compile_definitions(test_web PRIVATE QUORB_SERVER_BIN="$<TARGET_FILE:quorb-server>"
  QUORB_SOURCE_DIR="${CMAKE_SOURCE_DIR}" QUORB_ARTIFACT_DIR="${QUORB_ARTIFACT_DIR}")
add_dependencies(test_web quorb-server)
add_test(NAME web COMMAND test_web)
set_tests_properties(web PROPERTIES TIMEOUT 300 LABELS browser)
