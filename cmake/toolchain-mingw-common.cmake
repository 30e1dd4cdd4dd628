# What both mingw-w64 toolchain files share. The including file sets
# TARVIK_MINGW_TRIPLE, CMAKE_SYSTEM_PROCESSOR, the initial flags and the
# emulator; this part names the compilers and where to find the target's files.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${TARVIK_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TARVIK_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TARVIK_MINGW_TRIPLE}-windres)
set(CMAKE_ASM_COMPILER ${TARVIK_MINGW_TRIPLE}-gcc-posix)

set(CMAKE_FIND_ROOT_PATH /usr/${TARVIK_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Packages also from CMAKE_PREFIX_PATH as given, so that a consumer finds an
# installed tarvik wherever it sits.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
