# Cross build for 64-bit Windows with Debian's MinGW-w64; the tests run under Wine.
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# GoogleTest for this target is looked for in <build>/googletest (scripts/windows/build-googletest.sh),
# SDL 1.2 in <build>/sdl (scripts/windows/build-sdl.sh, see cmake/windows_sdl.cmake).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The posix thread model: the default win32 one has no std::thread or std::mutex.
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# Linked statically, an executable needs nothing from MinGW at run time: it imports only
# KERNEL32 and msvcrt, which every Windows (and Wine) has.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# libpng and giflib for this target are in <build>/image-libs (scripts/windows/build-image-libs.sh),
# static like zlib, which Debian ships for MinGW: the .exe carries them and needs no DLL of theirs.
# Boost's headers (the web server's Beast) are the same files for every target: they come through
# <build>/boost/include, a folder holding only a link to /usr/include/boost, never the build
# machine's /usr/include itself.
set(boost_only "${CMAKE_BINARY_DIR}/boost/include")
if(NOT EXISTS "${boost_only}/boost" AND EXISTS /usr/include/boost)
  file(MAKE_DIRECTORY "${boost_only}")
  file(CREATE_LINK /usr/include/boost "${boost_only}/boost" SYMBOLIC)
endif()
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 "${CMAKE_BINARY_DIR}/googletest" "${CMAKE_BINARY_DIR}/image-libs"
    "${CMAKE_BINARY_DIR}/boost")
set(ZLIB_USE_STATIC_LIBS ON)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config must not offer the build machine's own libraries for this target.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/x86_64-w64-mingw32/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# CTest (and test discovery) run the executables through Wine, in a prefix of the build tree whose
# COM ports are checked before every run.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/windows/wine-run;${CMAKE_BINARY_DIR}/wine")
# Tests are listed when CTest runs, under the Wine server the test run keeps, not during the build.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
