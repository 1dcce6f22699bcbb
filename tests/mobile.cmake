# The mobile profile's tests (QUORB_DESKTOP=OFF, QUORB_TESTS=ON): the engine's, the services'
# and the records', which need no desktop host. A cross build (make cross-test) runs them on the
# target's CPU through the emulator, which CTest puts before each program.
quorb_test_dir(engine LIBS quorb_engine)
quorb_test_dir(services LIBS quorb_services)

# The records alone: the local store's tests in the same folder drive the app harness.
add_executable(test_records ${CMAKE_CURRENT_SOURCE_DIR}/model/RecordsTest.cpp)
quorb_precompile(test_records TEST)
target_include_directories(test_records PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(test_records PRIVATE quorb_model GTest::gtest GTest::gtest_main
  Threads::Threads)
gtest_discover_tests(test_records DISCOVERY_TIMEOUT 60 DISCOVERY_MODE PRE_TEST
  PROPERTIES TIMEOUT 300)

# The library a host loads, as built.
add_test(NAME MobileLibrary.AlignedNeedsNoDesktopLibraryExportsOnlyTheBridge
  COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:quorb_jni> -DREADELF=${CMAKE_READELF}
    -DNM=${CMAKE_NM} -P ${CMAKE_CURRENT_SOURCE_DIR}/mobile/CheckLibrary.cmake)
