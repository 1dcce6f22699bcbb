# The program tests run the desktop program itself.
if(TARGET quorb)
  add_dependencies(${QUORB_TEST_TARGET} quorb)
  target_compile_definitions(${QUORB_TEST_TARGET} PRIVATE QUORB_PROGRAM="$<TARGET_FILE:quorb>")
endif()
