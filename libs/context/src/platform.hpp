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

// Ends the process at once with `status`: no exit-time handlers, no stream
// flushing. Async-signal-safe.
[[noreturn]] void end_process_now(int status) noexcept;

}  // namespace tarvik::context::detail::platform

#endif  // TARVIK_LIBS_CONTEXT_SRC_PLATFORM_HPP
