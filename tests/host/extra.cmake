# The share sheet's QR code is read back from the drawn frame by a real decoder.
pkg_check_modules(ZBAR REQUIRED IMPORTED_TARGET zbar)
target_link_libraries(${QUORB_TEST_TARGET} PRIVATE PkgConfig::ZBAR)
