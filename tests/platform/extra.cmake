# The JNI bridge in a real JVM: a Java host activity and driver, compiled by the test, load the
# app's JNI library and a small probe library that reaches the app's code inside it.
if(TARGET quorb_jni AND Java_JAVAC_EXECUTABLE AND Java_JAVA_EXECUTABLE)
  add_library(quorb_jni_probe SHARED ${CMAKE_CURRENT_SOURCE_DIR}/platform/helpers/jvm/JniProbe.cpp)
  target_include_directories(quorb_jni_probe PRIVATE ${CMAKE_SOURCE_DIR} ${JNI_INCLUDE_DIRS})
  target_link_libraries(quorb_jni_probe PRIVATE quorb_jni)
  set_target_properties(quorb_jni_probe PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  add_dependencies(${QUORB_TEST_TARGET} quorb_jni_probe)

  # Under a sanitizer the JVM, which is not instrumented, must load the sanitizer's runtime first.
  # Under AddressSanitizer it keeps its own SIGSEGV handling and its own allocations are not
  # leak-checked; under ThreadSanitizer the races inside the JVM's own (uninstrumented)
  # synchronisation are suppressed, the library's and the probe's code stays checked.
  set(jvm_env "")
  if(QUORB_SANITIZE STREQUAL "address")
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
      OUTPUT_VARIABLE asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(jvm_env "LD_PRELOAD=${asan_runtime};ASAN_OPTIONS=detect_leaks=0:handle_segv=0:allow_user_segv_handler=1")
  elseif(QUORB_SANITIZE STREQUAL "thread")
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libtsan.so
      OUTPUT_VARIABLE tsan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(jvm_env "LD_PRELOAD=${tsan_runtime};TSAN_OPTIONS=halt_on_error=1:suppressions=${CMAKE_CURRENT_SOURCE_DIR}/platform/helpers/jvm/tsan.supp")
  endif()

  add_test(NAME JvmBridge.JavaHostAndApp
    COMMAND ${CMAKE_COMMAND} -DJAVAC=${Java_JAVAC_EXECUTABLE} -DJAVA=${Java_JAVA_EXECUTABLE} "-DJVM_ENV=${jvm_env}"
      -DSRC=${CMAKE_CURRENT_SOURCE_DIR}/platform/helpers/jvm -DSAMPLE=${CMAKE_SOURCE_DIR}/host/jni/sample -DASSETS=${QUORB_ASSET_DIR} -DOUT=${CMAKE_CURRENT_BINARY_DIR}/jvm-classes
      -DLIBDIR=${CMAKE_BINARY_DIR} -P ${CMAKE_CURRENT_SOURCE_DIR}/platform/helpers/jvm/run.cmake)
  set_tests_properties(JvmBridge.JavaHostAndApp PROPERTIES TIMEOUT 300)
endif()
