# Cross-compiling the Windows program on Debian with mingw-w64:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
# (scripts/windows.sh does this and runs the tests under Wine).
#
# A 32-bit program (PE32, i686): it runs on 32- and 64-bit Windows alike, and
# it can load the Firebird client an ERP workstation carries, the 32-bit
# fbclient.dll of a 32-bit ERP. A process loads only libraries of its own
# width, so a 64-bit monitor would need a second client installed beside it.
#
# The posix-thread flavour of the compiler, because the engine uses
# std::thread and std::mutex, which the win32-thread flavour lacks. The C and
# C++ runtimes are linked in (-static): the .exe is copied to a workstation
# alone, with no mingw DLLs beside it.
#
# The Linux system include folder (/usr/include) is never on this compiler's
# path: its headers describe glibc and Linux, and one of them picked up by
# mistake compiles into a program that fails only on Windows. The few
# portable headers we take from Debian (Firebird's OO API, spdlog, fmt) are
# reached through a staging folder the top-level CMakeLists.txt makes in the
# build tree, holding links to just those.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(VELMORA_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${VELMORA_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELMORA_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VELMORA_MINGW_TRIPLET}-windres)

# Libraries, headers and CMake packages come from the mingw sysroot only,
# never from the Linux system; programs (tools run during the build) from
# the host.
set(CMAKE_FIND_ROOT_PATH /usr/${VELMORA_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
