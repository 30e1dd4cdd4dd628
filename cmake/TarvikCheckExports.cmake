# Compares the exports of one shared library with the list the library's
# tests keep (one demangled name per line; '#' starts a comment; @KEY@ is
# replaced as REPLACE says; a line that starts "elf: " or "pe: " names an
# export of that file format only, such as the type information that ELF
# libraries export for the exceptions they throw; after it, "gd: " names an
# export of the -gd build only, such as vtables that its assertion-checked
# code keeps where the release build inlines them away). Run by CTest:
#   cmake -DFORMAT=elf|pe -DTOOL=<nm or objdump> -DCXXFILT=<c++filt>
#         -DLIBRARY=<file> -DEXPECTED=<list> [-DREPLACE=KEY=value|KEY=value...]
#         [-DDEBUG_VARIANT=ON]
#         -DWORK_FILE=<scratch file> -P TarvikCheckExports.cmake
# ELF: the defined dynamic symbols (nm -D); PE: the export name table of the
# DLL (objdump -p).
foreach(var FORMAT TOOL CXXFILT LIBRARY EXPECTED WORK_FILE)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "TarvikCheckExports: ${var} is required")
  endif()
endforeach()

if(FORMAT STREQUAL "elf")
  execute_process(COMMAND ${TOOL} -D --defined-only --format=posix ${LIBRARY}
                  OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
else()
  execute_process(COMMAND ${TOOL} -p ${LIBRARY} OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${TOOL} failed on ${LIBRARY}")
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(mangled "")
set(in_name_table FALSE)
foreach(line IN LISTS lines)
  if(FORMAT STREQUAL "elf")
    # "<name>[@@version] <type> <value> <size>"
    if(line MATCHES "^([^ @]+)[^ ]* [A-Za-z] ")
      set(name ${CMAKE_MATCH_1})
      # Markers of the file layout that the linker adds to every library.
      if(NOT name MATCHES "^(_init|_fini|_edata|_end|__bss_start)$")
        list(APPEND mangled ${name})
      endif()
    endif()
  else()
    # The name table: "\t[   3] <name>" lines after its heading, up to a blank line.
    if(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
      set(in_name_table TRUE)
    elseif(in_name_table AND line MATCHES "^[ \t]*\\[ *[0-9]+\\] (.+)$")
      list(APPEND mangled ${CMAKE_MATCH_1})
    elseif(in_name_table AND line STREQUAL "")
      set(in_name_table FALSE)
    endif()
  endif()
endforeach()

# Demangled, one name a line, as the list is written.
string(REPLACE ";" "\n" mangled_text "${mangled}")
file(WRITE ${WORK_FILE} "${mangled_text}\n")
execute_process(COMMAND ${CXXFILT} INPUT_FILE ${WORK_FILE} OUTPUT_VARIABLE demangled RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${CXXFILT} failed")
endif()
string(REPLACE "\n" ";" actual "${demangled}")
list(FILTER actual EXCLUDE REGEX "^$")
list(SORT actual)

file(STRINGS ${EXPECTED} expected_lines)
set(expected "")
foreach(line IN LISTS expected_lines)
  string(REGEX REPLACE "#.*" "" line "${line}")
  string(STRIP "${line}" line)
  if(line STREQUAL "")
    continue()
  endif()
  if(line MATCHES "^(elf|pe): *(.*)$")
    if(NOT CMAKE_MATCH_1 STREQUAL FORMAT)
      continue()
    endif()
    set(line "${CMAKE_MATCH_2}")
  endif()
  if(line MATCHES "^gd: *(.*)$")
    if(NOT DEBUG_VARIANT)
      continue()
    endif()
    set(line "${CMAKE_MATCH_1}")
  endif()
  string(REPLACE "|" ";" pairs "${REPLACE}")
  foreach(pair IN LISTS pairs)
    if(pair MATCHES "^([A-Za-z_]+)=(.*)$")
      string(REPLACE "@${CMAKE_MATCH_1}@" "${CMAKE_MATCH_2}" line "${line}")
    endif()
  endforeach()
  list(APPEND expected "${line}")
endforeach()
list(SORT expected)

set(missing ${expected})
list(REMOVE_ITEM missing ${actual})
set(extra ${actual})
list(REMOVE_ITEM extra ${expected})
if(missing OR extra)
  string(REPLACE ";" "\n  " missing "${missing}")
  string(REPLACE ";" "\n  " extra "${extra}")
  message(FATAL_ERROR "${LIBRARY}: exports differ from ${EXPECTED}\n"
                      "missing:\n  ${missing}\nunexpected:\n  ${extra}")
endif()
list(LENGTH actual count)
message(STATUS "${LIBRARY}: exports exactly the ${count} names of ${EXPECTED}")
