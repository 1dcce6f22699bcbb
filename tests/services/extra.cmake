# The services tests start a second process on the same data folder.
add_executable(services_db_writer ${CMAKE_CURRENT_SOURCE_DIR}/services/helpers/DbWriter.cpp)
target_link_libraries(services_db_writer PRIVATE quorb_services)
add_dependencies(${QUORB_TEST_TARGET} services_db_writer)
target_compile_definitions(${QUORB_TEST_TARGET} PRIVATE
  QUORB_DB_WRITER="$<TARGET_FILE:services_db_writer>")

# ... and drive the quorb-db tool.
add_dependencies(${QUORB_TEST_TARGET} quorb-db)
target_compile_definitions(${QUORB_TEST_TARGET} PRIVATE QUORB_DB_TOOL="$<TARGET_FILE:quorb-db>")

# ... and open data folders written by earlier versions.
target_compile_definitions(${QUORB_TEST_TARGET} PRIVATE
  QUORB_SERVICES_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/services/fixtures")
