# The block allocator's parameters, spin locks and global lock, and the
# container library's platform layer.
list(APPEND container_sources
  src/sync/parameters.cpp
  src/sync/spin_lock.cpp
  src/sync/handoff_lock.cpp
  src/posix/platform.cpp
  src/posix/memory.cpp
  src/posix/region_registry.cpp)
