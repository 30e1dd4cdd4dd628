# Checks that a timer library takes exactly one function from the clock
# library, steady_clock::now(): the symbols of the tarvik namespace that it
# imports must be that one and nothing else, and on Windows they must come
# from the clock DLL of the same build (tarvik_chrono.dll or -gd).
#   ELF: -DNM=<nm> -DLIBRARY=<path of libtarvik_timer[-gd].so>
#   PE:  -DOBJDUMP=<objdump> -DLIBRARY=<path of tarvik_timer[-gd].dll>
#        -DCLOCK_DLL=<file name of the clock DLL>
set(expected "_ZN6tarvik6chrono12steady_clock3nowEv")
if(OBJDUMP)
  execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE table RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} failed on ${LIBRARY}")
  endif()
  # The import table lists each DLL under "DLL Name: <file>", then one line
  # per imported name: address, hint, name. It ends where the next table
  # (exports, function table) begins.
  string(FIND "${table}" "The Import Tables" start)
  if(start LESS 0)
    message(FATAL_ERROR "${LIBRARY} has no import table")
  endif()
  string(SUBSTRING "${table}" ${start} -1 table)
  string(REGEX REPLACE "
There is an? [^
]*table.*" "" table "${table}")
  string(REPLACE "DLL Name: " ";" blocks "${table}")
  set(imported "")
  set(clock_imports 0)
  list(REMOVE_AT blocks 0)
  foreach(block IN LISTS blocks)
    string(REGEX MATCH "^[^\n]*" dll "${block}")
    string(REGEX MATCHALL "[^ \t\n]*6tarvik[^ \t\n]*" names "${block}")
    list(APPEND imported ${names})
    if(dll STREQUAL CLOCK_DLL)
      string(REGEX MATCHALL "\n\t[0-9a-f]+[ \t]+[0-9]+[ \t]+[^ \t\n]+" lines "${block}")
      list(LENGTH lines clock_imports)
    endif()
  endforeach()
  if(NOT clock_imports EQUAL 1)
    message(FATAL_ERROR "${LIBRARY} imports ${clock_imports} names from ${CLOCK_DLL}, expected 1")
  endif()
else()
  execute_process(COMMAND ${NM} -D --undefined-only ${LIBRARY}
                  OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
  endif()
  string(REGEX MATCHALL "[^ \n]*6tarvik[^ \n]*" imported "${symbols}")
endif()
if(NOT imported STREQUAL expected)
  message(FATAL_ERROR "${LIBRARY} imports [${imported}], expected exactly [${expected}]")
endif()
message(STATUS "${LIBRARY}: imports only ${expected}")
