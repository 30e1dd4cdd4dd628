// A walk over the whole heap that checks every invariant of the chunk model.
// Built for the tests and the fuzz target only (see internals.cmake): it
// allocates from the C library's heap for its bookkeeping.
#ifndef TARVIK_CONTAINER_SRC_HEAP_HEAP_WALK_HPP
#define TARVIK_CONTAINER_SRC_HEAP_HEAP_WALK_HPP

#include <cstddef>
#include <string>

namespace tarvik::container::detail {

struct heap_walk_report {
    std::string problem;            // empty when every invariant holds
    std::size_t segments = 0;       // segment records in the list
    std::size_t chunks = 0;         // chunks walked, top and record chunks included
    std::size_t free_chunks = 0;    // free chunks in bins (not the victim, not top)
    std::size_t in_use_bytes = 0;   // chunk sizes of blocks in use in segments
    std::size_t segment_bytes = 0;  // sum of segment sizes

    bool ok() const noexcept { return problem.empty(); }
};

// Checks, under the state lock: chunk tiling, sizes and alignment of every
// segment; head bits against neighbours; footers; no adjacent free chunks;
// the top chunk, its reserve and segment; the designated victim; every bin's
// links, sizes, map bit and (for trees) shape, indices and key bits; that the
// bins hold exactly the free chunks; footprint against segments and direct
// regions. Stops at the first broken invariant and describes it.
heap_walk_report walk_heap();

}  // namespace tarvik::container::detail

#endif
