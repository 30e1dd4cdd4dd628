# What a Windows (mingw-w64) build adds: every DLL and executable in one
# folder beside the compiler's run-time DLLs, and the Wine setup for CTest.

# Windows finds a program's DLLs in the program's own folder. All DLLs and
# executables of the build go to bin/, and the run-time DLLs of the compiler
# (C++ library, unwinder, threads) are copied there, so that every test and
# example starts without a search path.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)

set(TARVIK_MINGW_RUNTIME_DLLS "")
foreach(dll libstdc++-6.dll libgcc_s_dw2-1.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(IS_ABSOLUTE "${path}" AND EXISTS "${path}")
    list(APPEND TARVIK_MINGW_RUNTIME_DLLS "${path}")
  endif()
endforeach()
if(NOT TARVIK_MINGW_RUNTIME_DLLS MATCHES "libstdc\\+\\+-6.dll" OR
   NOT TARVIK_MINGW_RUNTIME_DLLS MATCHES "libwinpthread-1.dll")
  message(FATAL_ERROR "tarvik: the run-time DLLs of ${CMAKE_CXX_COMPILER} were not found "
                      "(found: ${TARVIK_MINGW_RUNTIME_DLLS})")
endif()
file(COPY ${TARVIK_MINGW_RUNTIME_DLLS} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
# The installed package carries them too, beside its own DLLs.
install(FILES ${TARVIK_MINGW_RUNTIME_DLLS} DESTINATION ${CMAKE_INSTALL_BINDIR})

# Benchmarks measure x86-64 Linux builds only.
set(TARVIK_BUILD_BENCHMARKS OFF CACHE BOOL "Build the benchmarks (x86-64 only)" FORCE)

# Tests run under Wine in a prefix of this build folder. CTest reads the file
# below before it starts any test, whoever runs it (scripts/test, or
# `ctest --preset win32` by hand): it sets the environment every test
# inherits and boots the prefix, so that no test starts the Wine services
# itself (they would inherit the test's output pipe and hold CTest up).
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  # A 32-bit prefix, made and booted by the 32-bit loader alone: it can be
  # made where 32-bit programs run only inside a virtual machine, in minutes
  # under CPU emulation, where a 64-bit prefix takes far longer.
  set(TARVIK_WINEPREFIX ${PROJECT_BINARY_DIR}/wineprefix32)
  set(TARVIK_WINEARCH win32)
  set(loader wine)
else()
  set(TARVIK_WINEPREFIX ${PROJECT_BINARY_DIR}/wineprefix)
  set(TARVIK_WINEARCH win64)
  set(loader wine64)
endif()
find_program(TARVIK_WINE_LOADER NAMES ${loader} HINTS /usr/lib/wine /usr/lib64/wine
             NO_CMAKE_FIND_ROOT_PATH NO_CACHE)
find_program(TARVIK_WINESERVER NAMES wineserver HINTS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(TARVIK_BUILD_TESTS AND (NOT TARVIK_WINE_LOADER OR NOT TARVIK_WINESERVER))
  message(FATAL_ERROR "tarvik: the Windows tests need Wine (${loader} and wineserver); "
                      "scripts/install-deps installs it")
endif()
# The same environment for the scripts that run this build's programs
# (scripts/wine-ctest, scripts/demo).
configure_file(${PROJECT_SOURCE_DIR}/cmake/wine-environment.sh.in
               ${PROJECT_BINARY_DIR}/wine-environment.sh @ONLY)
if(TARVIK_BUILD_TESTS)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/TarvikWineBoot.cmake.in
                 ${PROJECT_BINARY_DIR}/TarvikWineBoot.cmake @ONLY)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY
               TEST_INCLUDE_FILES ${PROJECT_BINARY_DIR}/TarvikWineBoot.cmake)
endif()
