// tarvik/container/pmr/pool_options.hpp
//
// `pool_options`: the two settings of the pool resources.
#ifndef TARVIK_CONTAINER_PMR_POOL_OPTIONS_HPP
#define TARVIK_CONTAINER_PMR_POOL_OPTIONS_HPP

#include <cstddef>

namespace tarvik::container::pmr {

// Both fields are normalised when a pool resource is built, and the
// resource's `options()` reports the normalised values:
// - `max_blocks_per_chunk`: 0 means 32; larger values are capped at 32.
// - `largest_required_pool_block`: 0 means 4096; values are clamped to
//   [smallest pool block, 4096] (the smallest block is `max_align`: 8 on
//   i386, 16 on x86-64) and rounded up to a power of two.
struct pool_options {
    std::size_t max_blocks_per_chunk = 0;         // most blocks one chunk of a pool may hold
    std::size_t largest_required_pool_block = 0;  // largest request served from a pool
};

}  // namespace tarvik::container::pmr

#endif
