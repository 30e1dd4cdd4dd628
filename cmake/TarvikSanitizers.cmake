# Sanitizer flags apply to everything in the build, GoogleTest included, so
# that instrumented and uninstrumented code never mix.
if(TARVIK_SANITIZER STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(TARVIK_SANITIZER STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT TARVIK_SANITIZER STREQUAL "")
  message(FATAL_ERROR "TARVIK_SANITIZER must be address, thread or empty")
endif()

# The address and thread builds compile at -O1 with line tables only (-g1):
# a sanitizer report needs functions, files and lines, not variables, and
# these flags take about half the compile time of -O2 with full debug
# information, which instrumentation makes several times dearer than a plain
# build. Sources that need other flags (the stack-trace fixtures) set them
# on themselves.
if(NOT TARVIK_SANITIZER STREQUAL "" AND NOT TARVIK_BUILD_FUZZERS)
  foreach(lang C CXX)
    set(CMAKE_${lang}_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
  endforeach()
  # Instrumented code at -O1 draws false "may be used uninitialized" warnings
  # from GCC inside the standard library; the plain builds keep the warning.
  add_compile_options($<$<OR:$<COMPILE_LANG_AND_ID:CXX,GNU>,$<COMPILE_LANG_AND_ID:C,GNU>>:-Wno-maybe-uninitialized>)
endif()
