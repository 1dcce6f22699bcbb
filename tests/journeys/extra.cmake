# The tour test runs the desktop program itself; the two-process journey runs this test program
# a second time.
if(TARGET quorb)
  add_dependencies(${QUORB_TEST_TARGET} quorb)
  target_compile_definitions(${QUORB_TEST_TARGET} PRIVATE QUORB_PROGRAM="$<TARGET_FILE:quorb>")
endif()
