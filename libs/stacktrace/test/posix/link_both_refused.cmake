# Driven by CTest: configures a consumer of the stack-trace libraries'
# exported targets that links one of them (which works) and consumers that
# link two (which CMake must refuse, naming the property that disagrees).
file(REMOVE_RECURSE ${WORK_DIR})

function(configure_consumer name linked out_rc out_text)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${CONSUMER_SOURCE_DIR} -B ${WORK_DIR}/${name}
            -DTARGETS_FILE=${TARGETS_FILE} "-DLINKED=${linked}"
            -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_C_COMPILER=${C_COMPILER}
    RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE text)
  set(${out_rc} ${rc} PARENT_SCOPE)
  set(${out_text} "${text}" PARENT_SCOPE)
endfunction()

configure_consumer(one "stacktrace_windbg" rc text)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "a consumer of one stack-trace library failed to configure:\n${text}")
endif()

foreach(pair "stacktrace_windbg;stacktrace_noop" "stacktrace_noop-gd;stacktrace_windbg-gd"
             "stacktrace_windbg;stacktrace_windbg-gd")
  string(REPLACE ";" "_and_" name "${pair}")
  configure_consumer(${name} "${pair}" rc text)
  if(rc EQUAL 0)
    message(FATAL_ERROR "a consumer linking ${pair} configured; expected a refusal")
  endif()
  if(NOT text MATCHES "TARVIK_STACKTRACE_LIBRARY")
    message(FATAL_ERROR "a consumer linking ${pair} failed for another reason:\n${text}")
  endif()
endforeach()
