# GoogleTest is compiled from the sources of Debian's googletest package, so
# the same code serves the x86-64, i386, sanitizer and Windows builds.
set(TARVIK_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
if(NOT TARGET GTest::gtest)
  if(NOT EXISTS ${TARVIK_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
    message(FATAL_ERROR "The tests need the GoogleTest sources in ${TARVIK_GOOGLETEST_SOURCE_DIR} "
                        "(Debian package googletest; scripts/install-deps installs it), or "
                        "-DTARVIK_GOOGLETEST_SOURCE_DIR=<dir>, or -DTARVIK_BUILD_TESTS=OFF.")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  # No test uses the mocking half: not building it saves a large compile in
  # every build.
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  # GoogleTest is not ours: keep its symbols visible and its warnings quiet.
  set(_tarvik_saved_visibility ${CMAKE_CXX_VISIBILITY_PRESET})
  set(CMAKE_CXX_VISIBILITY_PRESET default)
  add_subdirectory(${TARVIK_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/_googletest EXCLUDE_FROM_ALL)
  set(CMAKE_CXX_VISIBILITY_PRESET ${_tarvik_saved_visibility})
  if(WIN32)
    # Windows' debug-help library reads the whole debug information of a
    # program the first time it names a function in it, and GoogleTest's is
    # most of a test program's: the stack-trace tests would spend seconds
    # (minutes under an emulated CPU) reading it. Its functions keep their
    # names in the symbol table.
    foreach(target gtest gtest_main)
      target_compile_options(${target} PRIVATE -g0)
    endforeach()
  endif()
endif()
include(GoogleTest)

# Parsing GoogleTest's header is most of the cost of compiling a test source.
# It is parsed once per build into a precompiled header that every test
# executable reuses (tarvik_add_test). This executable only carries that
# header; it is an executable so that its flags are exactly a test's. It is
# created here, at the top level, so no library's directory options reach it.
# A test compiled with other flags than these silently reads the header itself.
add_executable(tarvik_test_pch ${PROJECT_SOURCE_DIR}/cmake/test_pch_carrier.cpp)
target_compile_options(tarvik_test_pch PRIVATE ${TARVIK_WARNINGS})
target_link_libraries(tarvik_test_pch PRIVATE GTest::gtest)
target_precompile_headers(tarvik_test_pch PRIVATE <gtest/gtest.h>)
