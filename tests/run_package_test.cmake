# Driven by CTest, in two steps: STEP=build installs the build tree into
# WORK_DIR/prefix, then configures and builds the consumer project against
# that prefix (on the build machine: the compilers run there); STEP=run runs
# the consumer (through EMULATOR when it is set: Wine, for a Windows build,
# with no DLL search path).
set(prefix ${WORK_DIR}/prefix)
set(consumer ${WORK_DIR}/build/consumer${EXECUTABLE_SUFFIX})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "command failed (${rc}): ${ARGN}")
  endif()
endfunction()

if(STEP STREQUAL "run")
  if(EMULATOR)
    # No search path: the consumer's build put the DLLs beside it.
    run(${CMAKE_COMMAND} -E env --unset=WINEPATH ${EMULATOR} ${consumer})
  else()
    run(${consumer})
  endif()
  return()
endif()

file(REMOVE_RECURSE ${WORK_DIR})
run(${CMAKE_COMMAND} --install ${TARVIK_BINARY_DIR} --prefix ${prefix})

# Components: configure a consumer that asks for some, and check that the
# configure succeeds or fails as expected, with the missing one named.
# CMAKE_DISABLE_FIND_PACKAGE_BZip2 stands for a machine without libbz2.
set(scenario 0)
function(expect_components outcome pattern requested)
  math(EXPR n "${scenario} + 1")
  set(scenario ${n} PARENT_SCOPE)
  set(dir ${WORK_DIR}/components_${n})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${CONSUMER_SOURCE_DIR}/components -B ${dir}
            -DCMAKE_PREFIX_PATH=${prefix} "-DREQUESTED=${requested}"
            -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_C_COMPILER=${C_COMPILER}
            ${TOOLCHAIN_ARGS} ${ARGN}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(outcome STREQUAL "ok" AND NOT rc EQUAL 0)
    message(FATAL_ERROR "components '${requested}' ${ARGN}: configure failed:\n${out}")
  elseif(outcome STREQUAL "fails" AND rc EQUAL 0)
    message(FATAL_ERROR "components '${requested}' ${ARGN}: configure succeeded, expected a failure")
  endif()
  if(pattern AND NOT out MATCHES "${pattern}")
    message(FATAL_ERROR "components '${requested}' ${ARGN}: output lacks '${pattern}':\n${out}")
  endif()
endfunction()

# A Windows package carries its toolchain file; a consumer uses that one.
if(TOOLCHAIN_FILE MATCHES "/(toolchain-mingw-[^/]+)$")
  set(TOOLCHAIN_FILE ${prefix}/share/tarvik/toolchains/${CMAKE_MATCH_1})
  if(NOT EXISTS ${TOOLCHAIN_FILE})
    message(FATAL_ERROR "the installed package lacks its toolchain file ${TOOLCHAIN_FILE}")
  endif()
endif()
set(TOOLCHAIN_ARGS "")
if(TOOLCHAIN_FILE)
  set(TOOLCHAIN_ARGS -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE})
endif()
expect_components(ok "" "timer;chrono")
expect_components(ok "" "timer;chrono-gd;system" -DEXPECT_BZIP2=absent -DCMAKE_DISABLE_FIND_PACKAGE_BZip2=ON)
expect_components(ok "" "" -DEXPECT_BZIP2=absent -DCMAKE_DISABLE_FIND_PACKAGE_BZip2=ON)
expect_components(fails "requested component\\(s\\) not in this installation: no_such_library"
                  "timer;no_such_library")
expect_components(fails "not in this installation: bzip2" "timer;bzip2" -DCMAKE_DISABLE_FIND_PACKAGE_BZip2=ON)
if(WITH_BZIP2)
  expect_components(ok "" "bzip2;timer" -DEXPECT_BZIP2=present)
endif()

set(configure_args -S ${CONSUMER_SOURCE_DIR} -B ${WORK_DIR}/build
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_C_COMPILER=${C_COMPILER})
if(TOOLCHAIN_FILE)
  list(APPEND configure_args -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE})
endif()
run(${CMAKE_COMMAND} ${configure_args})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
