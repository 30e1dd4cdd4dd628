#include <windows.h>

#include "../platform.hpp"

namespace tarvik::monitor_platform {

std::uint64_t monotonic_microseconds() noexcept {
    LARGE_INTEGER frequency;
    LARGE_INTEGER now;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&now);
    auto const ticks = static_cast<std::uint64_t>(now.QuadPart);
    auto const per_second = static_cast<std::uint64_t>(frequency.QuadPart);
    // Whole seconds and the rest apart, so that the product cannot overflow.
    return ticks / per_second * 1000000u + ticks % per_second * 1000000u / per_second;
}

}  // namespace tarvik::monitor_platform
