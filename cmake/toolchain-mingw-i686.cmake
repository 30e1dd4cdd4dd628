# Cross-builds for 32-bit Windows with Debian's mingw-w64 compilers (posix
# thread model: std::thread and std::mutex need it); programs run under Wine.
# The collection's win32 presets use it, and the Windows package installs it
# in share/tarvik/toolchains/, for programs built against that package:
#   cmake --toolchain <prefix>/share/tarvik/toolchains/toolchain-mingw-i686.cmake \
#         -DCMAKE_PREFIX_PATH=<prefix> ...
set(TARVIK_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86)
include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake)

# The Windows debuggers read DWARF 4 at most. On i686 the system's stack
# capture follows the frame-pointer chain, so every frame keeps one.
set(CMAKE_C_FLAGS_INIT "-gdwarf-4 -fno-omit-frame-pointer")
set(CMAKE_CXX_FLAGS_INIT "-gdwarf-4 -fno-omit-frame-pointer")

set(CMAKE_CROSSCOMPILING_EMULATOR wine)
