# The services tests start a second process on the same data folder.
add_executable(services_db_writer ${CMAKE_CURRENT_SOURCE_DIR}/services/helpers/DbWriter.cpp)
target_link_libraries(services_db_writer PRIVATE quorb_services)
add_dependencies(${QUORB_TEST_TARGET} services_db_writer)
quorb_program_path(db_writer services_db_writer)
target_compile_definitions(${QUORB_TEST_TARGET} PRIVATE QUORB_DB_WRITER="${db_writer}")

# ... and drive the quorb-db tool.
add_dependencies(${QUORB_TEST_TARGET} quorb-db)
quorb_program_path(db_tool quorb-db)
target_compile_definitions(${QUORB_TEST_TARGET} PRIVATE QUORB_DB_TOOL="${db_tool}")

# ... and open data folders written by earlier versions.
target_compile_definitions(${QUORB_TEST_TARGET} PRIVATE
  QUORB_SERVICES_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/services/fixtures")
