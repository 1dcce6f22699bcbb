# Compiles the host class (the documented sample), the test's host and driver, and the launcher;
# then runs the driver in a real JVM with the app's JNI library. The launcher loads the driver
# through a class loader of its own, as a phone's runtime loads an app. -Xcheck:jni makes the JVM
# check every JNI call the library makes.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/app ${OUT}/launcher)
execute_process(COMMAND ${JAVAC} -encoding UTF-8 -d ${OUT}/app
    ${SAMPLE}/org/quorb/app/QuorbActivity.java ${SRC}/org/quorb/test/RecordingHost.java
    ${SRC}/org/quorb/test/IncompleteHost.java ${SRC}/org/quorb/test/BridgeDriver.java
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "javac failed: ${rc}")
endif()
execute_process(COMMAND ${JAVAC} -encoding UTF-8 -d ${OUT}/launcher ${SRC}/launcher/Launcher.java
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "javac failed: ${rc}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env ${JVM_ENV} ${JAVA} -Xcheck:jni -Djava.library.path=${LIBDIR} -Dquorb.assets=${ASSETS}
    -cp ${OUT}/launcher Launcher ${OUT}/app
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
