// How the block allocator reacts to heap corruption and misuse.
#ifndef TARVIK_CONTAINER_SRC_HEAP_FAILURE_HPP
#define TARVIK_CONTAINER_SRC_HEAP_FAILURE_HPP

#include <cstdlib>

namespace tarvik::container::detail {

// A consistency test failed: the heap is corrupt or a caller freed what it
// does not own. Nothing can be trusted any more, not even stdio (it may
// allocate), so the process ends at once without a report.
[[noreturn]] inline void heap_corrupted() noexcept { std::abort(); }

}  // namespace tarvik::container::detail

#endif
