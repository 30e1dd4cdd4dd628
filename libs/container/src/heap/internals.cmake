# tarvik_container_heap_internals(<target> [<compile options>...]): the block
# allocator and its platform layer as a static library with the heap walk,
# for the tests and the fuzz target. It holds its own allocator state, apart
# from libtarvik_container's, and exposes the internals (heap walk, platform
# failure seam) that the shared library keeps hidden.
function(tarvik_container_heap_internals target)
  if(TARGET ${target})
    return()
  endif()
  set(dir ${PROJECT_SOURCE_DIR}/libs/container)
  include(${dir}/src/heap/sources.cmake)
  set(sources
    ${container_heap_sources}
    src/heap/heap_walk.cpp
    src/sync/parameters.cpp
    src/sync/spin_lock.cpp
    src/sync/handoff_lock.cpp
    src/memory_failure_seam.cpp)
  if(WIN32)
    set(layer win32)
    list(APPEND sources src/win32/platform.cpp src/win32/memory.cpp)
  else()
    set(layer posix)
    list(APPEND sources src/posix/platform.cpp src/posix/memory.cpp src/posix/region_registry.cpp)
  endif()
  list(TRANSFORM sources PREPEND ${dir}/)
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/include PRIVATE ${dir}/src/${layer})
  target_compile_definitions(${target} PUBLIC TARVIK_CONTAINER_SOURCE)
  target_compile_options(${target} PRIVATE ${TARVIK_WARNINGS} -fno-strict-aliasing ${ARGN})
  find_package(Threads REQUIRED)
  target_link_libraries(${target} PUBLIC Threads::Threads)
  if(WIN32)
    target_link_libraries(${target} PUBLIC synchronization)
  endif()
endfunction()
