# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-building for 64-bit Windows with Debian's mingw-w64 (the POSIX-threads flavour, which
# std::thread needs). Used by scripts/windows-core.sh.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(P7_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${P7_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${P7_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${P7_MINGW}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${P7_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
