# Driven by CTest: install the build tree into WORK_DIR/prefix, then configure,
# build and run the consumer project against that prefix (through EMULATOR
# when it is set: Wine, for a Windows build).
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "command failed (${rc}): ${ARGN}")
  endif()
endfunction()

run(${CMAKE_COMMAND} --install ${TARVIK_BINARY_DIR} --prefix ${prefix})

set(configure_args -S ${CONSUMER_SOURCE_DIR} -B ${WORK_DIR}/build
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_C_COMPILER=${C_COMPILER})
if(TOOLCHAIN_FILE)
  list(APPEND configure_args -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE})
endif()
run(${CMAKE_COMMAND} ${configure_args})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
set(consumer ${WORK_DIR}/build/consumer${EXECUTABLE_SUFFIX})
if(EMULATOR)
  # Windows looks for DLLs on the search path; under Wine that is WINEPATH.
  run(${CMAKE_COMMAND} -E env WINEPATH=${prefix}/bin ${EMULATOR} ${consumer})
else()
  run(${consumer})
endif()
