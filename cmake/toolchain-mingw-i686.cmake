# Cross-builds the collection for 32-bit Windows with Debian's mingw-w64
# compilers (posix thread model: std::thread and std::mutex need it). CTest
# runs the executables through Wine; scripts/wine-ctest boots the prefix.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(TARVIK_MINGW_TRIPLE i686-w64-mingw32)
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

# The Windows debuggers read DWARF 4 at most. On i686 the system's stack
# capture follows the frame-pointer chain, so every frame keeps one.
set(CMAKE_C_FLAGS_INIT "-gdwarf-4 -fno-omit-frame-pointer")
set(CMAKE_CXX_FLAGS_INIT "-gdwarf-4 -fno-omit-frame-pointer")

set(CMAKE_CROSSCOMPILING_EMULATOR wine)
