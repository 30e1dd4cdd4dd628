# The block allocator. Its sources hold user memory under chunk records, so
# they are compiled without type-based alias assumptions.
set(container_heap_sources
  src/heap/allocate.cpp
  src/heap/release.cpp
  src/heap/system_memory.cpp
  src/heap/resize.cpp
  src/heap/api.cpp
  src/heap/commands.cpp
  src/heap/batch.cpp
  src/heap/statistics.cpp
  src/heap/thread_cache.cpp
  src/heap/medium_cache.cpp
  src/heap/failure.cpp)
set_source_files_properties(${container_heap_sources} PROPERTIES COMPILE_OPTIONS -fno-strict-aliasing)
list(APPEND container_sources ${container_heap_sources})
