# Cross build for 64-bit Windows with Debian's mingw-w64 (posix thread model), e.g.
#   cmake --preset windows
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KAVSH_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KAVSH_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KAVSH_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${KAVSH_MINGW}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${KAVSH_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The tests run under Wine (the 64-bit loader lives outside PATH on Debian).
find_program(KAVSH_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(KAVSH_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KAVSH_WINE64})
endif()
