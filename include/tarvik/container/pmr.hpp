// tarvik/container/pmr.hpp
//
// The memory resources of the container library: the `memory_resource`
// interface with the new/delete, null and default resources, the monotonic
// buffer resource and the two pool resources, and the adapters to and from
// `std::pmr::memory_resource`.
#ifndef TARVIK_CONTAINER_PMR_HPP
#define TARVIK_CONTAINER_PMR_HPP

#include <tarvik/container/pmr/memory_resource.hpp>
#include <tarvik/container/pmr/monotonic_buffer_resource.hpp>
#include <tarvik/container/pmr/pool_options.hpp>
#include <tarvik/container/pmr/std_bridge.hpp>
#include <tarvik/container/pmr/synchronized_pool_resource.hpp>
#include <tarvik/container/pmr/unsynchronized_pool_resource.hpp>

#endif
