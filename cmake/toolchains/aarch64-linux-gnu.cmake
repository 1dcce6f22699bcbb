# Cross build for 64-bit ARM Linux with Debian's cross compiler (g++-aarch64-linux-gnu) and the
# arm64 libraries installed beside the build machine's own (dpkg --add-architecture arm64;
# scripts/install-deps --cross). Programs built this way run here under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# pkg-config reads only the arm64 libraries' files (and the architecture-free ones).
set(PKG_CONFIG_EXECUTABLE /usr/bin/pkg-config CACHE FILEPATH "")
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Libraries come from the arm64 folders only; headers and CMake package files that do not
# depend on the CPU (nlohmann-json, CLI11) are the build machine's.
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu)

# Test programs, and the test listing of CTest, run through the emulator. The arm64 loader and
# libraries are where multiarch put them (/lib/ld-linux-aarch64.so.1, /usr/lib/aarch64-linux-gnu).
find_program(QUORB_QEMU_AARCH64 qemu-aarch64)
if(QUORB_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORB_QEMU_AARCH64})
endif()
