# The picture tests run the SVG renderer of res/ on files of their own.
target_compile_definitions(${QUORB_TEST_TARGET} PRIVATE QUORB_SVG_RENDER="$<TARGET_FILE:quorb_svg_render>")
add_dependencies(${QUORB_TEST_TARGET} quorb_svg_render quorb_pictures)
target_compile_definitions(${QUORB_TEST_TARGET} PRIVATE QUORB_CMAKE_COMMAND="${CMAKE_COMMAND}"
  QUORB_PICTURE_CHECK="${CMAKE_SOURCE_DIR}/res/CheckPictureNames.cmake")
