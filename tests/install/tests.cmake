# The installed program and the Debian packages, as shell scripts over the build tree.
# install: `cmake --install` into a temporary prefix and the installed quorb's tour (part of
# `make test`; it skips where no mount namespace hides the build tree's assets). package: the
# packages made by CPack, their contents and lintian, which take long enough to have a target of
# their own (`make package-test`) outside `make test`.
add_test(NAME install
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/install/install-test.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
set_tests_properties(install PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77
  LABELS "install;no-asan;no-tsan")
add_test(NAME package COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/install/package-test.sh ${CMAKE_BINARY_DIR})
set_tests_properties(package PROPERTIES TIMEOUT 600 LABELS "package;no-asan;no-tsan")
# The window's icon, under Xvfb (a second or two, mostly waiting).
add_test(NAME install.WindowIcon
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/install/window-icon-under-xvfb.sh $<TARGET_FILE:quorb>)
set_tests_properties(install.WindowIcon PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 60
  LABELS "window;no-tsan")
