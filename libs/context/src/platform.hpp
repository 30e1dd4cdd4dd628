// The operating-system services that libtarvik_context relies on. The logic
// includes only this header; src/posix/platform.cpp and
// src/win32/platform.cpp implement it.
//
// Every function is thread-safe and never throws.
#ifndef TARVIK_LIBS_CONTEXT_SRC_PLATFORM_HPP
#define TARVIK_LIBS_CONTEXT_SRC_PLATFORM_HPP

#include <cstddef>

namespace tarvik::context::detail::platform {

// Stores the size of a virtual-memory page in `*bytes`. Returns 0 or the
// system's error value (then `*bytes` is unchanged).
int query_page_size(std::size_t* bytes) noexcept;

// The inaccessible bytes kept below each guarded stack, for a page size of
// `page` (a multiple of it). Where compilers probe large frames page by page
// one page would do; where they do not, the guard is wide enough that a
// frame much larger than usual still lands in it.
std::size_t guard_bytes(std::size_t page) noexcept;

// Maps `guard_bytes(page) + usable` bytes (`usable` a multiple of `page`):
// the guard area at the bottom, where any access faults, and the stack above
// it, readable and writable, the system's stack-overflow detection armed for
// it. Returns the lowest address of the mapping, or null with nothing mapped
// when the system refuses.
void* map_guarded_stack(std::size_t usable, std::size_t page) noexcept;

// Unmaps what `map_guarded_stack` returned; `total` is guard plus usable.
void unmap_guarded_stack(void* base, std::size_t total) noexcept;

// Ends the process at once with `status`: no exit-time handlers, no stream
// flushing. Async-signal-safe.
[[noreturn]] void end_process_now(int status) noexcept;

}  // namespace tarvik::context::detail::platform

#endif  // TARVIK_LIBS_CONTEXT_SRC_PLATFORM_HPP
