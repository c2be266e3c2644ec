# The 32-bit Windows build with Debian's MinGW-w64 cross compiler, POSIX thread model (the win32
# model of GCC 12 has no std::thread). Every DLL and program carries its own copy of libgcc,
# libstdc++ and winpthreads, so each stands alone beside the host's executable.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(TRAZEA_MINGW i686-w64-mingw32)
set(CMAKE_C_COMPILER ${TRAZEA_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TRAZEA_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TRAZEA_MINGW}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${TRAZEA_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# IEEE double arithmetic as on x86-64: x87 registers keep 80-bit intermediates, which changes
# truncated results (device (10, 10) would come back as world 200, not 199). A host's stack is only
# 4-byte aligned, so every function realigns its own for SSE spills.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse -mstackrealign")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

# Programs built here run under Wine (tests, and the tools a test starts).
find_program(TRAZEA_WINE wine)
if(TRAZEA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TRAZEA_WINE})
endif()
