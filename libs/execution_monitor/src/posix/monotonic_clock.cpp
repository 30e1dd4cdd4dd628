/*
 * Reads the monotonic clock and folds its seconds and nanoseconds into one microsecond count.
 */
#include <time.h>

#include "../platform.hpp"

namespace tarvik::monitor_platform {

std::uint64_t monotonic_microseconds() noexcept {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // For example, 2 s and 1500 ns give 2000001; the sub-microsecond remainder is truncated.
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000u +
           static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
}

}  // namespace tarvik::monitor_platform
