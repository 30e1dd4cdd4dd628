// tarvik/container/heap.hpp
//
// The process-wide block allocator: allocation and freeing, in-place growth
// and shrinking, batch allocation, statistics, caller locks, parameters and
// the global lock. All functions are `tarvik::container::heap_*`.
#ifndef TARVIK_CONTAINER_HEAP_HPP
#define TARVIK_CONTAINER_HEAP_HPP

#include <tarvik/container/heap/allocation.hpp>
#include <tarvik/container/heap/commands.hpp>
#include <tarvik/container/heap/parameters.hpp>
#include <tarvik/container/heap/statistics.hpp>

#endif
