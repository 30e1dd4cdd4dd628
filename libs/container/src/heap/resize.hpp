// In-place resizing of blocks, shared by the extended commands.
#ifndef TARVIK_CONTAINER_SRC_HEAP_RESIZE_HPP
#define TARVIK_CONTAINER_SRC_HEAP_RESIZE_HPP

#include <cstddef>

#include "core.hpp"

namespace tarvik::container::detail {

// Resizes chunk p in place to a chunk size between nbmin and nbmax, using
// following free space (top, designated victim or a free chunk) to grow, and
// giving back a tail of a minimum chunk or more. The block's start never
// moves. False when it cannot reach nbmin. Ends the process on a block that
// is not in use or whose neighbour is broken.
bool resize_in_place(malloc_state& m, chunk* p, std::size_t nbmin, std::size_t nbmax) noexcept;

// Shrinks the block at `mem` to the chunk size for `min` when that frees a
// minimum chunk or more (only when `commit`; otherwise it only finds out).
// `*received` gets the usable size the block has (or would have). Returns
// false for a directly mapped block, a bad range or too little to cut.
bool shrink_in_place(malloc_state& m, void* mem, std::size_t min, std::size_t max, std::size_t* received,
                     bool commit) noexcept;

// Grows the block at `mem` to hold at least `min` bytes, forward into
// following free space (up to `max`) and, if allowed, backward into a free
// preceding chunk, prepending whole objects of `object_size` so that the
// block reaches `backward_target` bytes. Returns the block's (possibly
// earlier) start, or null. Keeps the allocated-bytes counter.
void* grow_both_ways(malloc_state& m, void* mem, std::size_t min, std::size_t max, std::size_t object_size,
                     std::size_t backward_target, unsigned command, std::size_t* received) noexcept;

}  // namespace tarvik::container::detail

#endif
