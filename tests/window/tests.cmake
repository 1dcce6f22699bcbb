# The desktop program in a real X11 window under Xvfb, driven with xdotool (see the script). A few
# seconds of wall time, mostly waiting, little processor.
add_test(NAME Window.ClipboardUnderXvfb
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/window/clipboard-under-xvfb.sh $<TARGET_FILE:quorb>)
set_tests_properties(Window.ClipboardUnderXvfb PROPERTIES
  SKIP_RETURN_CODE 77 TIMEOUT 60 LABELS "window;no-tsan")
