// Shared by the system memory tests: a heap that grows in regions of 1 MiB
// without directly mapped chunks. Regions that large are placed one after
// the other, not in the small holes between libraries, so the tests see
// what the system does with a growing heap.
#ifndef TARVIK_CONTAINER_TEST_HEAP_BIG_REGIONS_HPP
#define TARVIK_CONTAINER_TEST_HEAP_BIG_REGIONS_HPP

#include "heap_test_support.hpp"

namespace heap_test {

inline constexpr std::size_t big_unit = 0x100000;

inline void use_big_regions() {
    ASSERT_EQ(tc::heap_mallopt(tc::option_granularity, static_cast<int>(big_unit)), 1);
    ASSERT_EQ(tc::heap_mallopt(tc::option_direct_threshold, -1), 1);
}

// A request that does not fit the top of a fresh heap and needs a region of
// `units` big units.
inline std::size_t request_for_units(std::size_t units) {
    return units * big_unit - region_headroom - 4 * alignment;
}

// The start of the region whose first chunk holds `block`.
inline char* region_of_first_block(void* block) { return static_cast<char*>(block) - 2 * word; }

}  // namespace heap_test

#endif
