# GoogleTest is compiled from the sources of Debian's googletest package, so
# the same code serves the x86-64, i386 and sanitizer builds.
set(TARVIK_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
if(NOT TARGET GTest::gtest)
  if(NOT EXISTS ${TARVIK_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
    message(FATAL_ERROR "The tests need the GoogleTest sources in ${TARVIK_GOOGLETEST_SOURCE_DIR} "
                        "(Debian package googletest; scripts/install-deps installs it), or "
                        "-DTARVIK_GOOGLETEST_SOURCE_DIR=<dir>, or -DTARVIK_BUILD_TESTS=OFF.")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  # GoogleTest is not ours: keep its symbols visible and its warnings quiet.
  set(_tarvik_saved_visibility ${CMAKE_CXX_VISIBILITY_PRESET})
  set(CMAKE_CXX_VISIBILITY_PRESET default)
  add_subdirectory(${TARVIK_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/_googletest EXCLUDE_FROM_ALL)
  set(CMAKE_CXX_VISIBILITY_PRESET ${_tarvik_saved_visibility})
endif()
include(GoogleTest)
