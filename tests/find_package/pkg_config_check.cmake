# Driven by CTest: installs the build tree into WORK_DIR/prefix, then for each
# installed pkg-config file compiles, links and runs a tiny program with the
# flags that `pkg-config --cflags --libs` gives, so a .pc naming a library
# or directory that is not installed fails here.
# The install goes to another prefix than the configured one, so this also
# checks that the .pc files find their prefix from where they sit.
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "command failed (${rc}): ${ARGN}\n${out}")
  endif()
endfunction()

run(${CMAKE_COMMAND} --install ${TARVIK_BINARY_DIR} --prefix ${prefix})
file(GLOB pc_files ${prefix}/lib*/pkgconfig/*.pc)
if(NOT pc_files)
  message(FATAL_ERROR "no pkg-config files installed under ${prefix}")
endif()
file(WRITE ${WORK_DIR}/main.cpp "#include <tarvik/system.hpp>\nint main() { return 0; }\n")

foreach(pc ${pc_files})
  get_filename_component(name ${pc} NAME_WE)
  get_filename_component(pc_dir ${pc} DIRECTORY)
  set(ENV{PKG_CONFIG_PATH} ${pc_dir})
  execute_process(COMMAND ${PKG_CONFIG} --cflags --libs ${name}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE flags ERROR_VARIABLE flags
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "pkg-config ${name} failed: ${flags}")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(exe ${WORK_DIR}/uses_${name})
  # --no-as-needed keeps every library the .pc names, so each must resolve.
  run(${CXX_COMPILER} -std=c++17 ${WORK_DIR}/main.cpp -o ${exe}
      -Wl,--no-as-needed ${flags} -Wl,-rpath,${pc_dir}/..)
  run(${exe})
  message(STATUS "${name}: ${flags}")
endforeach()
