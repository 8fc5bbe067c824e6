# 64-bit Windows from Debian, with the MinGW-w64 compilers of the "posix"
# threading model: std::thread and std::mutex need it, and Qt is built with
# the same compilers so that both share one C++ runtime (libstdc++-6.dll,
# libwinpthread-1.dll). Used for Qt itself and for Talvane.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TALVANE_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TALVANE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TALVANE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TALVANE_MINGW_TRIPLE}-windres)

# Libraries and headers only from the MinGW tree and the Windows prefixes the
# caller names in CMAKE_FIND_ROOT_PATH (Qt's, GoogleTest's); programs from
# the host.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${TALVANE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The linker would stamp every .exe and .dll with the time it was linked;
# without the stamp, the same sources give the same bytes whenever built.
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-Wl,--no-insert-timestamp")
endforeach()
