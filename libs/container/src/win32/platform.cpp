// Windows implementation of the container library's platform contract
// (the memory part is in memory.cpp).
#include "../platform.hpp"

#include <windows.h>

namespace tarvik::container::platform {

system_info query_system_info() noexcept {
    SYSTEM_INFO info{};
    ::GetSystemInfo(&info);
    return {info.dwPageSize, info.dwAllocationGranularity};
}

std::uint32_t tick_count_ms() noexcept { return ::GetTickCount(); }

void sleep_ms(unsigned milliseconds) noexcept { ::SleepEx(milliseconds, FALSE); }

// Windows tells no one in the creating thread that a thread is about to
// start: a thread-attach notification runs in the new thread, after its
// creator may already have entered an operation without the lock. Nor does
// a process start with one thread for sure (the loader and the system may
// add their own). So the answer is always the safe one.
bool process_is_single_threaded() noexcept { return false; }

}  // namespace tarvik::container::platform
