// What the container library needs from the operating system. The logic
// includes only this header; src/posix/platform.cpp implements it for Linux.
// Every function here is thread-safe and never throws.
#ifndef TARVIK_CONTAINER_SRC_PLATFORM_HPP
#define TARVIK_CONTAINER_SRC_PLATFORM_HPP

#include <cstddef>
#include <cstdint>

namespace tarvik::container::platform {

struct system_info {
    std::size_t page_size;    // size of a virtual memory page
    std::size_t granularity;  // unit in which system regions are reserved
};

// The page size and region granularity of this system.
system_info query_system_info() noexcept;

// A millisecond count that only ever moves forward (it may wrap).
std::uint32_t tick_count_ms() noexcept;

// Suspends the calling thread for about `milliseconds`.
void sleep_ms(unsigned milliseconds) noexcept;

}  // namespace tarvik::container::platform

#endif
