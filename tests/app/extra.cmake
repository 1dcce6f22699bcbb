# The program tests run the desktop program itself.
if(TARGET quorb)
  add_dependencies(${QUORB_TEST_TARGET} quorb)
  target_compile_definitions(${QUORB_TEST_TARGET} PRIVATE QUORB_PROGRAM="$<TARGET_FILE:quorb>")
endif()
# A real window under Xvfb, placed, resized and closed with xdotool (skipped without them).
if(TARGET quorb)
  add_test(NAME Program.RealWindowUnderXvfb
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/app/window-under-xvfb.sh $<TARGET_FILE:quorb>)
  set_tests_properties(Program.RealWindowUnderXvfb PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60)
endif()
