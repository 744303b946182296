# Cross-builds Corvane for Windows x64 on Debian with mingw-w64. The -posix compilers are used
# because GCC's win32 thread model has no std::thread. CORVANE_WINDOWS_DEPS names the folder
# scripts/windows/deps.sh filled (it passes it on the command line); it is searched after the
# compiler's own root.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${CORVANE_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The value reaches try_compile projects too, so the dependency folder is found there as well.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CORVANE_WINDOWS_DEPS)
# The programs carry the C++ runtime and the thread library inside them: the .exe runs with no
# mingw DLL beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
