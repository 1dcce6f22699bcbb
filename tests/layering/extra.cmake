# The layering test reads the source tree itself.
target_compile_definitions(${QUORB_TEST_TARGET} PRIVATE QUORB_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
