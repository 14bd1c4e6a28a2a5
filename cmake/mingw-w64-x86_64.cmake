# Cross build for 64-bit Windows with Debian's MinGW-w64 (the POSIX thread model, so that
# std::thread and std::mutex work); ctest runs the programs under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(SSCPLAN_MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${SSCPLAN_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SSCPLAN_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${SSCPLAN_MINGW_TRIPLE}-windres)

# Headers and libraries come from the MinGW-w64 tree alone: glibc's headers in /usr/include
# clash with MinGW's, and a Linux library cannot link into a Windows program.
set(CMAKE_FIND_ROOT_PATH /usr/${SSCPLAN_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} /usr/${SSCPLAN_MINGW_TRIPLE}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# The C and C++ runtimes and winpthread go into each program, so that none needs a MinGW
# DLL. Libraries linked by the full path of their import library (libgcrypt) stay DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-emulator)
