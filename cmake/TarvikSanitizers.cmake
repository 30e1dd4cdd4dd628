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
