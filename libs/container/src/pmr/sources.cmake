# The memory resources: the interface and global resources, the monotonic
# buffer resource, and the pool engine behind the two pool resources.
list(APPEND container_sources
  src/pmr/bad_alloc.cpp
  src/pmr/global_resources.cpp
  src/pmr/monotonic_buffer_resource.cpp
  src/pmr/pool_resource.cpp
  src/pmr/pool_resource_base.cpp
  src/pmr/unsynchronized_pool_resource.cpp
  src/pmr/synchronized_pool_resource.cpp)
