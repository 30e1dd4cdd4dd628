# The block allocator's parameters, spin locks and global lock, and the
# container library's platform layer (src/win32 on Windows, src/posix
# elsewhere).
list(APPEND container_sources
  src/sync/parameters.cpp
  src/sync/spin_lock.cpp
  src/sync/handoff_lock.cpp
  src/memory_failure_seam.cpp)
if(WIN32)
  set(container_platform_layer win32)
  list(APPEND container_sources
    src/win32/platform.cpp
    src/win32/memory.cpp
    src/win32/pool_lock.cpp)
  # WaitOnAddress and WakeByAddressSingle, for the state lock's sleepers.
  list(APPEND container_libraries synchronization)
else()
  set(container_platform_layer posix)
  list(APPEND container_sources
    src/posix/platform.cpp
    src/posix/memory.cpp
    src/posix/region_registry.cpp
    src/posix/pool_lock.cpp)
endif()
