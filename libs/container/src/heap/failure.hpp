// How the block allocator reacts to heap corruption and misuse.
#ifndef TARVIK_CONTAINER_SRC_HEAP_FAILURE_HPP
#define TARVIK_CONTAINER_SRC_HEAP_FAILURE_HPP

namespace tarvik::container::detail {

// The consistency checks, as the report names them.
inline constexpr const char check_double_free[] = "double free or corruption";
inline constexpr const char check_invalid_pointer[] = "invalid pointer";
inline constexpr const char check_free_list[] = "corrupted free list";
inline constexpr const char check_backward_target[] = "backward growth target not a whole number of objects";

// A consistency test failed: the heap is corrupt or a caller freed what it
// does not own. Nothing can be trusted any more, not even stdio (it may
// allocate), so one line goes straight to standard error,
//   tarvik heap: <check> (address 0x<address>)
// built on the stack, and the process ends with abort().
[[noreturn, gnu::cold]] void heap_corrupted(const char* check, const void* address) noexcept;

}  // namespace tarvik::container::detail

#endif
