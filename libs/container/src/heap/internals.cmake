# tarvik_container_heap_internals: the block allocator and its platform layer
# as a static library with the heap walk, for the tests and the fuzz target.
# It holds its own allocator state, apart from libtarvik_container's, and
# exposes the internals (heap walk, platform failure seam) that the shared
# library keeps hidden.
if(NOT TARGET tarvik_container_heap_internals)
  set(_heap_dir ${PROJECT_SOURCE_DIR}/libs/container)
  include(${_heap_dir}/src/heap/sources.cmake)
  set(_heap_internal_sources
    ${container_heap_sources}
    src/heap/heap_walk.cpp
    src/sync/parameters.cpp
    src/sync/spin_lock.cpp
    src/posix/platform.cpp
    src/posix/memory.cpp
    src/posix/region_registry.cpp)
  list(TRANSFORM _heap_internal_sources PREPEND ${_heap_dir}/)
  add_library(tarvik_container_heap_internals STATIC ${_heap_internal_sources})
  target_include_directories(tarvik_container_heap_internals PUBLIC ${PROJECT_SOURCE_DIR}/include)
  target_compile_definitions(tarvik_container_heap_internals PUBLIC TARVIK_CONTAINER_SOURCE)
  target_compile_options(tarvik_container_heap_internals PRIVATE ${TARVIK_WARNINGS} -fno-strict-aliasing)
  find_package(Threads REQUIRED)
  target_link_libraries(tarvik_container_heap_internals PUBLIC Threads::Threads)
endif()
