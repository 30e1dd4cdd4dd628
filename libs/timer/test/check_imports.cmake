# Checks that a timer library takes exactly one function from the clock
# library, steady_clock::now(): its undefined dynamic symbols of the tarvik
# namespace must be that one and nothing else.
#   -DNM=<nm> -DLIBRARY=<path of libtarvik_timer[-gd].so>
execute_process(COMMAND ${NM} -D --undefined-only ${LIBRARY}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^ \n]*6tarvik[^ \n]*" imported "${symbols}")
set(expected "_ZN6tarvik6chrono12steady_clock3nowEv")
if(NOT imported STREQUAL expected)
  message(FATAL_ERROR "${LIBRARY} imports [${imported}], expected exactly [${expected}]")
endif()
message(STATUS "${LIBRARY}: imports only ${expected}")
