# Runs a block of shell commands from the README as a user pastes them, and
# checks that the files the README shows are the ones in the tree.
#
# A block is the ```sh block right after its marker line
#   <!-- commands: <name> -->
# one command a line (lines of only a comment aside). The last command runs
# the program that the others build, so a test can build on one machine and
# run elsewhere:
#   cmake -DREADME=<file> -DBLOCK=<name> -DSTEP=build|run -DSOURCE_DIR=<dir>
#         "-DREPLACE=<text>=><text>|..." [-DCLEAN_DIR=<dir>] [-DEXPECT=<regex>]
#         -P readme_commands.cmake
# STEP=build runs every command but the last, STEP=run the last one (its
# output must match EXPECT). Each runs through /bin/sh in SOURCE_DIR, with
# each REPLACE pair applied first (a path the README names, such as an
# install prefix, becomes the test's own) and without WINEPATH: a Windows
# program must find its DLLs beside itself. Every text to replace must
# occur in the block.
#
# STEP=build first removes CLEAN_DIR (the test's scratch folder), and checks
# each file the README shows in full, marked by
#   <!-- file: <path relative to SOURCE_DIR> -->
# before its block: the block must read as the file does.
foreach(var README BLOCK STEP SOURCE_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "readme_commands: ${var} is required")
  endif()
endforeach()
file(READ ${README} text)

# The fenced block right after the marker `marker`, into `out`.
function(block_after marker out)
  string(FIND "${text}" "${marker}\n```" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${README}: no \"${marker}\" followed by a ``` block")
  endif()
  string(LENGTH "${marker}\n```" skip)
  math(EXPR at "${at} + ${skip}")
  string(SUBSTRING "${text}" ${at} -1 rest)
  string(FIND "${rest}" "\n" eol)  # the rest of the opening line: the block's language
  math(EXPR eol "${eol} + 1")
  string(SUBSTRING "${rest}" ${eol} -1 rest)
  string(FIND "${rest}" "```" close)
  if(close EQUAL -1)
    message(FATAL_ERROR "${README}: the block after \"${marker}\" has no closing ```")
  endif()
  string(SUBSTRING "${rest}" 0 ${close} body)
  set(${out} "${body}" PARENT_SCOPE)
endfunction()

if(STEP STREQUAL "build")
  if(CLEAN_DIR)
    file(REMOVE_RECURSE ${CLEAN_DIR})
  endif()
  string(REGEX MATCHALL "<!-- file: [^ ]+ -->" shown "${text}")
  foreach(marker IN LISTS shown)
    string(REGEX REPLACE "^<!-- file: ([^ ]+) -->$" "\\1" path "${marker}")
    block_after("${marker}" body)
    file(READ ${SOURCE_DIR}/${path} content)
    if(NOT body STREQUAL content)
      message(FATAL_ERROR "${README}: the ${path} it shows differs from ${SOURCE_DIR}/${path}:\n${body}")
    endif()
  endforeach()
endif()

block_after("<!-- commands: ${BLOCK} -->" body)
string(REPLACE "\n" ";" lines "${body}")
set(commands "")
foreach(line IN LISTS lines)
  if(line MATCHES "^ *(#.*)?$")
    continue()
  endif()
  if(line MATCHES "\\\\$")
    message(FATAL_ERROR "${README}: the block ${BLOCK} continues a command over lines; keep one a line")
  endif()
  list(APPEND commands "${line}")
endforeach()
list(LENGTH commands count)
if(count LESS 2)
  message(FATAL_ERROR "${README}: the block ${BLOCK} has ${count} command(s); it builds and then runs")
endif()

string(REPLACE "|" ";" pairs "${REPLACE}")
foreach(pair IN LISTS pairs)
  string(FIND "${pair}" "=>" sep)
  string(SUBSTRING "${pair}" 0 ${sep} from)
  math(EXPR sep "${sep} + 2")
  string(SUBSTRING "${pair}" ${sep} -1 to)
  string(FIND "${body}" "${from}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${README}: the block ${BLOCK} no longer names ${from}; update this test")
  endif()
  set(replaced "")
  foreach(command IN LISTS commands)
    string(REPLACE "${from}" "${to}" command "${command}")
    list(APPEND replaced "${command}")
  endforeach()
  set(commands "${replaced}")
endforeach()

math(EXPR last "${count} - 1")
if(STEP STREQUAL "build")
  list(SUBLIST commands 0 ${last} selected)
else()
  list(SUBLIST commands ${last} 1 selected)
endif()
foreach(command IN LISTS selected)
  message(STATUS "$ ${command}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=WINEPATH /bin/sh -c "${command}"
                  WORKING_DIRECTORY ${SOURCE_DIR}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message("${out}${err}")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the README's command failed (${rc}): ${command}")
  endif()
endforeach()
if(STEP STREQUAL "run" AND DEFINED EXPECT AND NOT out MATCHES "${EXPECT}")
  message(FATAL_ERROR "the program's output does not match \"${EXPECT}\"")
endif()
