# Compiles the Java host and driver, then runs the driver in a real JVM with the app's JNI library.
# -Xcheck:jni makes the JVM check every JNI call the library makes.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${JAVAC} -encoding UTF-8 -d ${OUT}
    ${SRC}/org/quorb/app/QuorbActivity.java ${SRC}/org/quorb/test/BridgeDriver.java
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "javac failed: ${rc}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${JVM_ENV} ${JAVA} -Xcheck:jni -Djava.library.path=${LIBDIR} -cp ${OUT} org.quorb.test.BridgeDriver
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}")
if(err)
  message("${err}")
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the bridge driver failed: ${rc}")
endif()
if(err MATCHES "WARNING in native method|FATAL ERROR in native method")
  message(FATAL_ERROR "the JVM's JNI checks complained")
endif()
if(NOT out MATCHES "ALL PASSED")
  message(FATAL_ERROR "the bridge driver did not finish")
endif()
