# The README's usage snippets, checked as a user would meet them. A snippet
# is the ```cpp block right after its marker line
#   <!-- snippet: <name> links: <targets...> -->
# Run by CTest, in one of two modes:
#   cmake -DREADME=<file> -DNAME=<name> -DCXX=<compiler> [-DFLAGS=<flags>]
#         -DINCLUDE=<dir> -DLIBRARIES=<file>|<file>... -DWORK_DIR=<dir>
#         -P readme_snippet.cmake
#     extracts the snippet, compiles it warning-free as C++17 against the
#     headers, links it with the libraries and runs it: it must exit with 0.
#   cmake -DREADME=<file> -DEVERY_LIBRARY=<name>|<name>... -P readme_snippet.cmake
#     checks that each library has a snippet (named as the library, or
#     <library>-<part>).
foreach(var README)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "readme_snippet: ${var} is required")
  endif()
endforeach()

file(READ ${README} text)
string(REGEX MATCHALL "<!-- snippet: [A-Za-z0-9_-]+ links: [^>]*-->" markers "${text}")
set(names "")
foreach(marker IN LISTS markers)
  string(REGEX REPLACE "^<!-- snippet: ([A-Za-z0-9_-]+) .*" "\\1" name "${marker}")
  list(APPEND names ${name})
endforeach()

if(DEFINED EVERY_LIBRARY)
  string(REPLACE "|" ";" libraries "${EVERY_LIBRARY}")
  set(missing "")
  foreach(library IN LISTS libraries)
    set(found FALSE)
    foreach(name IN LISTS names)
      if(name STREQUAL library OR name MATCHES "^${library}-")
        set(found TRUE)
      endif()
    endforeach()
    if(NOT found)
      list(APPEND missing ${library})
    endif()
  endforeach()
  if(missing)
    message(FATAL_ERROR "${README}: no snippet for ${missing}")
  endif()
  message(STATUS "${README}: a snippet for each of ${libraries}")
  return()
endif()

foreach(var NAME CXX INCLUDE LIBRARIES WORK_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "readme_snippet: ${var} is required")
  endif()
endforeach()

# The marker, then the block that follows it.
string(FIND "${text}" "<!-- snippet: ${NAME} links:" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${README}: no snippet ${NAME}")
endif()
string(SUBSTRING "${text}" ${at} -1 rest)
string(FIND "${rest}" "-->\n```cpp\n" open)
string(FIND "${rest}" "-->" marker_end)
if(NOT open EQUAL marker_end)
  message(FATAL_ERROR "${README}: the snippet ${NAME} must follow its marker line as a ```cpp block")
endif()
math(EXPR start "${open} + 11")
string(SUBSTRING "${rest}" ${start} -1 rest)
string(FIND "${rest}" "```" close)
if(close EQUAL -1)
  message(FATAL_ERROR "${README}: the snippet ${NAME} has no closing ```")
endif()
string(SUBSTRING "${rest}" 0 ${close} source)

file(MAKE_DIRECTORY ${WORK_DIR})
set(source_file ${WORK_DIR}/${NAME}.cpp)
set(program ${WORK_DIR}/${NAME})
file(WRITE ${source_file} "${source}")

string(REPLACE "|" ";" libraries "${LIBRARIES}")
set(link_options "")
foreach(library IN LISTS libraries)
  get_filename_component(dir ${library} DIRECTORY)
  list(APPEND link_options ${library} -Wl,-rpath,${dir})
endforeach()
separate_arguments(flags UNIX_COMMAND "${FLAGS}")

execute_process(
  COMMAND ${CXX} ${flags} -std=c++17 -Wall -Wextra -Wpedantic -Werror -I${INCLUDE}
          ${source_file} ${link_options} -o ${program}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the README's snippet ${NAME} does not build:\n${out}${err}")
endif()
execute_process(COMMAND ${program} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the README's snippet ${NAME} ended with ${rc}:\n${out}${err}")
endif()
message(STATUS "the README's snippet ${NAME} builds and runs:\n${out}")
