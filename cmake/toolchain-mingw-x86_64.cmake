# Cross-builds for 64-bit Windows with Debian's mingw-w64 compilers (posix
# thread model: std::thread and std::mutex need it); programs run under Wine.
# The collection's win64 presets use it, and the Windows package installs it
# in share/tarvik/toolchains/, for programs built against that package:
#   cmake --toolchain <prefix>/share/tarvik/toolchains/toolchain-mingw-x86_64.cmake \
#         -DCMAKE_PREFIX_PATH=<prefix> ...
set(TARVIK_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)

# The Windows debuggers read DWARF 4 at most.
set(CMAKE_C_FLAGS_INIT "-gdwarf-4")
set(CMAKE_CXX_FLAGS_INIT "-gdwarf-4")

set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
