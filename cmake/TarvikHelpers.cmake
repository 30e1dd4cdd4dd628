# The helpers that every library, test and benchmark of the collection is
# declared with, so the CMakeLists of a library reads as a list of its parts.

set(TARVIK_WARNINGS -Wall -Wextra -Wpedantic)

# tarvik_pick_platform_part(<out> <prefix> <kind>) sets <out> to
# ${<prefix>_<kind>} followed by ${<prefix>_WIN32_<kind>} on Windows, or by
# ${<prefix>_POSIX_<kind>} elsewhere.
macro(tarvik_pick_platform_part out prefix kind)
  set(${out} ${${prefix}_${kind}})
  if(WIN32)
    list(APPEND ${out} ${${prefix}_WIN32_${kind}})
  else()
    list(APPEND ${out} ${${prefix}_POSIX_${kind}})
  endif()
endmacro()

# tarvik_require_files(<owner> <files...>)
#
# Stops the configure with a message naming <owner> and each listed file that
# does not exist (relative names are taken from the calling directory), so a
# missing part of a library is never skipped or reported late by the
# generator. Generator expressions are left to the generator.
function(tarvik_require_files owner)
  set(missing "")
  foreach(file IN LISTS ARGN)
    if(file MATCHES "^\\$<")
      continue()
    endif()
    if(IS_ABSOLUTE "${file}")
      set(path "${file}")
    else()
      set(path "${CMAKE_CURRENT_SOURCE_DIR}/${file}")
    endif()
    if(NOT EXISTS "${path}")
      list(APPEND missing "${path}")
    endif()
  endforeach()
  if(missing)
    string(REPLACE ";" "\n  " missing "${missing}")
    message(FATAL_ERROR "${owner}: listed but missing:\n  ${missing}")
  endif()
endfunction()

# tarvik_add_library(NAME <name>
#                    SOURCES <files...>                       # every platform
#                    [POSIX_SOURCES <files...>]               # Linux only (src/posix/)
#                    [WIN32_SOURCES <files...>]               # Windows only (src/win32/)
#                    [DEPS <tarvik library names...>]
#                    [LIBRARIES <external libraries...>]      # linked privately
#                    [POSIX_LIBRARIES <...>] [WIN32_LIBRARIES <...>]
#                    [PUBLIC_LIBRARIES <external libraries...>]
#                    [DEFINITIONS <private compile definitions...>]
#                    [DEBUG_VARIANT])
#
# Makes the shared library libtarvik_<name>.so (target tarvik_<name>, alias
# tarvik::<name>, exported as tarvik::<name>), and with DEBUG_VARIANT also
# libtarvik_<name>-gd.so (target tarvik_<name>-gd, alias tarvik::<name>-gd):
# assertions on (TARVIK_DEBUG_BUILD defined, NDEBUG removed), otherwise the
# same. On Windows the same targets are tarvik_<name>.dll and
# tarvik_<name>-gd.dll with their import libraries libtarvik_<name>.dll.a.
# The release library links the release builds of DEPS, the debug
# library the debug builds. Each library is compiled with TARVIK_<NAME>_SOURCE
# defined, for its export macro, and gets a pkg-config file and install rules.
# The platform parts (POSIX_* on Linux, WIN32_* on Windows) are added to the
# common lists, so a library's CMakeLists names both platforms' files.
function(tarvik_add_library)
  cmake_parse_arguments(ARG "DEBUG_VARIANT" "NAME"
    "SOURCES;POSIX_SOURCES;WIN32_SOURCES;DEPS;LIBRARIES;POSIX_LIBRARIES;WIN32_LIBRARIES;PUBLIC_LIBRARIES;DEFINITIONS"
    ${ARGN})
  tarvik_pick_platform_part(ARG_SOURCES ARG SOURCES)
  tarvik_pick_platform_part(ARG_LIBRARIES ARG LIBRARIES)
  if(NOT ARG_NAME OR NOT ARG_SOURCES)
    message(FATAL_ERROR "tarvik_add_library: NAME and SOURCES are required")
  endif()
  tarvik_require_files("library tarvik_${ARG_NAME}" ${ARG_SOURCES})
  string(TOUPPER "${ARG_NAME}" upper)
  set(variants "")
  if(ARG_DEBUG_VARIANT)
    set(variants "-gd")
  endif()
  foreach(suffix "" ${variants})
    set(target tarvik_${ARG_NAME}${suffix})
    add_library(${target} SHARED ${ARG_SOURCES})
    add_library(tarvik::${ARG_NAME}${suffix} ALIAS ${target})
    set_property(GLOBAL APPEND PROPERTY TARVIK_LIBRARY_TARGETS ${target})
    set_target_properties(${target} PROPERTIES
      OUTPUT_NAME ${target}
      EXPORT_NAME ${ARG_NAME}${suffix}
      VERSION ${PROJECT_VERSION}
      SOVERSION ${PROJECT_VERSION_MAJOR}
      INSTALL_RPATH "$ORIGIN")
    if(WIN32)
      # tarvik_<name>.dll, linked through libtarvik_<name>.dll.a.
      set_target_properties(${target} PROPERTIES PREFIX "" IMPORT_PREFIX "lib")
    endif()
    target_include_directories(${target} PUBLIC
      $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
      $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
    target_compile_definitions(${target} PRIVATE TARVIK_${upper}_SOURCE ${ARG_DEFINITIONS})
    # Source names in assertion reports are relative to the project.
    target_compile_options(${target} PRIVATE
      $<$<COMPILE_LANGUAGE:CXX,C>:${TARVIK_WARNINGS} -fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=>)
    if(suffix STREQUAL "-gd")
      target_compile_definitions(${target} PRIVATE TARVIK_DEBUG_BUILD=1)
      target_compile_options(${target} PRIVATE -UNDEBUG)
    endif()
    if(TARVIK_SANITIZER STREQUAL "")
      # Every symbol a library needs must come from a library it names.
      target_link_options(${target} PRIVATE -Wl,--no-undefined)
    endif()
    foreach(dep IN LISTS ARG_DEPS)
      target_link_libraries(${target} PUBLIC tarvik_${dep}${suffix})
    endforeach()
    target_link_libraries(${target} PRIVATE ${ARG_LIBRARIES} PUBLIC ${ARG_PUBLIC_LIBRARIES})

    install(TARGETS ${target} EXPORT tarvikTargets
      LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
      RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
      ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})

    # pkg-config: one file per shared library.
    set(pc_name ${target})
    set(pc_libs "-ltarvik_${ARG_NAME}${suffix}")
    foreach(dep IN LISTS ARG_DEPS)
      string(APPEND pc_libs " -ltarvik_${dep}${suffix}")
    endforeach()
    string(REGEX REPLACE "[^/]+" ".." pc_prefix_from_pcfiledir "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
    configure_file(${PROJECT_SOURCE_DIR}/cmake/tarvik.pc.in
                   ${PROJECT_BINARY_DIR}/pkgconfig/${target}.pc @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/${target}.pc
            DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
  endforeach()
endfunction()

# tarvik_library_sources(<out> <library target>)
#
# Sets <out> to the library's own sources (its platform's part included) by
# absolute name, for a test that compiles them again, with a seam or other
# definitions of its own.
function(tarvik_library_sources out library)
  get_target_property(sources ${library} SOURCES)
  get_target_property(folder ${library} SOURCE_DIR)
  set(absolute "")
  foreach(source IN LISTS sources)
    if(NOT IS_ABSOLUTE "${source}")
      set(source "${folder}/${source}")
    endif()
    list(APPEND absolute "${source}")
  endforeach()
  set(${out} ${absolute} PARENT_SCOPE)
endfunction()

# tarvik_add_test(NAME <name> SOURCES <files...>
#                 [POSIX_SOURCES <files...>] [WIN32_SOURCES <files...>]
#                 [LIBS <targets...>] [LABELS <labels...>]
#                 [NO_GTEST_MAIN] [NO_DISCOVER])
#
# A GoogleTest executable registered with CTest, one CTest test per GoogleTest
# case (discovered when the tests run, so cross builds configure cleanly).
# On Windows the executable is one CTest test run through Wine: a process per
# case would cost Wine's start-up hundreds of times. A test that exists only
# on Linux is declared inside if(NOT WIN32) by its library.
# Labels "no-asan" and "no-tsan" leave a test out of those sanitizer builds.
# LABELS is required: its first entry names the library.
function(tarvik_add_test)
  cmake_parse_arguments(ARG "NO_GTEST_MAIN;NO_DISCOVER" "NAME"
                        "SOURCES;POSIX_SOURCES;WIN32_SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT TARVIK_BUILD_TESTS)
    return()
  endif()
  tarvik_pick_platform_part(ARG_SOURCES ARG SOURCES)
  tarvik_require_files("test ${ARG_NAME}" ${ARG_SOURCES})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_compile_options(${ARG_NAME} PRIVATE ${TARVIK_WARNINGS})
  target_include_directories(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/include
                                                  ${PROJECT_SOURCE_DIR}/tests/support)
  if(ARG_NO_GTEST_MAIN)
    target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} GTest::gtest)
  else()
    target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} GTest::gtest_main)
  endif()
  target_precompile_headers(${ARG_NAME} REUSE_FROM tarvik_test_pch)
  # The sanitizer exclusions are decided here, at configure time: a label
  # list does not survive the round trip through test discovery.
  if(("no-asan" IN_LIST ARG_LABELS AND TARVIK_SANITIZER STREQUAL "address") OR
     ("no-tsan" IN_LIST ARG_LABELS AND TARVIK_SANITIZER STREQUAL "thread"))
    return()
  endif()
  set(labels ${ARG_LABELS})
  list(REMOVE_ITEM labels no-asan no-tsan)
  if(ARG_NO_DISCOVER OR WIN32)
    add_test(NAME ${ARG_NAME} COMMAND ${ARG_NAME})
    set_tests_properties(${ARG_NAME} PROPERTIES LABELS "${labels}")
  else()
    # Discovered cases carry the first label: the library's name.
    list(GET labels 0 library_label)
    gtest_discover_tests(${ARG_NAME} DISCOVERY_MODE PRE_TEST
                         PROPERTIES LABELS ${library_label})
  endif()
endfunction()

# tarvik_add_benchmark(NAME <name> SOURCES <files...> [LIBS <targets...>])
#
# A Google Benchmark program; built in release x86-64 builds, never run by CI.
function(tarvik_add_benchmark)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT TARVIK_BUILD_BENCHMARKS)
    return()
  endif()
  tarvik_require_files("benchmark ${ARG_NAME}" ${ARG_SOURCES})
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  target_compile_options(${ARG_NAME} PRIVATE ${TARVIK_WARNINGS})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} benchmark::benchmark_main)
endfunction()

# tarvik_add_tests_and_benchmarks()
#
# The one way every library adds its tests, benchmarks and fuzz targets; a
# library's CMakeLists calls it last, so its variables (source lists,
# platform choices) are seen below. It adds
#   test/   when tests are built; every library has one,
#   bench/  when benchmarks are built, and on Windows also when tests are
#           built (there the timing harnesses are plain programs that the
#           test runs use),
#   fuzz/   when fuzz targets are built.
# Each directory is declared with tarvik_add_test, tarvik_add_benchmark and
# tarvik_add_exports_test. A directory that exists without its CMakeLists.txt,
# or a library without test/, stops the configure.
function(tarvik_add_tests_and_benchmarks)
  get_filename_component(library ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(wanted "")
  if(TARVIK_BUILD_TESTS)
    list(APPEND wanted test)
  endif()
  if(TARVIK_BUILD_BENCHMARKS OR (WIN32 AND TARVIK_BUILD_TESTS))
    list(APPEND wanted bench)
  endif()
  if(TARVIK_BUILD_FUZZERS)
    list(APPEND wanted fuzz)
  endif()
  foreach(kind test bench fuzz)
    set(dir ${CMAKE_CURRENT_SOURCE_DIR}/${kind})
    if((kind STREQUAL "test" OR EXISTS ${dir}) AND NOT EXISTS ${dir}/CMakeLists.txt)
      message(FATAL_ERROR "library ${library}: ${dir}/CMakeLists.txt is missing")
    endif()
    if(kind IN_LIST wanted AND EXISTS ${dir})
      add_subdirectory(${kind})
    endif()
  endforeach()
endfunction()

# tarvik_add_exports_test(LIBRARY <name> EXPECTED <list file>
#                         [REPLACE <KEY>=<value>...] [LABEL <label>])
#
# Checks that tarvik_<name> (and tarvik_<name>-gd where it exists) exports
# exactly the names of the list: one demangled name per line, '#' comments,
# @KEY@ replaced as REPLACE says, "elf: "/"pe: " and "gd: " prefixes for the
# names of one file format or of the -gd build only. On Linux the defined dynamic symbols are
# read with nm, on Windows the DLL's export name table with objdump, so one
# list serves every platform.
find_program(TARVIK_CXXFILT NAMES c++filt)
function(tarvik_add_exports_test)
  cmake_parse_arguments(ARG "" "LIBRARY;EXPECTED;LABEL" "REPLACE" ${ARGN})
  if(NOT ARG_LABEL)
    set(ARG_LABEL ${ARG_LIBRARY})
  endif()
  # A command-line list would be split by CTest: '|' separates the pairs.
  string(REPLACE ";" "|" replace "${ARG_REPLACE}")
  # Sanitizer builds add instrumentation symbols of their own.
  if(NOT TARVIK_BUILD_TESTS OR TARVIK_SANITIZER)
    return()
  endif()
  if(NOT TARVIK_CXXFILT)
    message(FATAL_ERROR "The export checks need c++filt (binutils), or -DTARVIK_BUILD_TESTS=OFF.")
  endif()
  if(WIN32)
    set(format pe)
    set(tool ${CMAKE_OBJDUMP})
  else()
    set(format elf)
    set(tool ${CMAKE_NM})
  endif()
  get_filename_component(expected ${ARG_EXPECTED} ABSOLUTE)
  foreach(target tarvik_${ARG_LIBRARY} tarvik_${ARG_LIBRARY}-gd)
    if(NOT TARGET ${target})
      continue()
    endif()
    add_test(NAME ${target}.exports
      COMMAND ${CMAKE_COMMAND} -DFORMAT=${format} -DTOOL=${tool} -DCXXFILT=${TARVIK_CXXFILT}
              -DLIBRARY=$<TARGET_FILE:${target}> -DEXPECTED=${expected}
              "-DREPLACE=${replace}"
              -DDEBUG_VARIANT=$<IF:$<STREQUAL:${target},tarvik_${ARG_LIBRARY}-gd>,ON,OFF>
              -DWORK_FILE=${CMAKE_CURRENT_BINARY_DIR}/${target}.exports.txt
              -P ${PROJECT_SOURCE_DIR}/cmake/TarvikCheckExports.cmake)
    set_tests_properties(${target}.exports PROPERTIES LABELS "${ARG_LABEL};exports")
  endforeach()
endfunction()
