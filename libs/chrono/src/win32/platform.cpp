// The clock library's platform layer on Windows: the kernel's own clocks.
//
//   wall time          GetSystemTimeAsFileTime, already 100 ns since 1601
//   counter            QueryPerformanceCounter / QueryPerformanceFrequency
//   thread / process   GetThreadTimes / GetProcessTimes, already 100 ns units
//   CPU times
//   run time           the C run-time's clock(), in thousandths of a second
//
// Failures are GetLastError values (errno for clock()), read right after the
// failed call.
#include "../platform.hpp"

#include <windows.h>

#include <cerrno>
#include <ctime>

namespace tarvik::chrono::detail::platform::os {

namespace {

static_assert(CLOCKS_PER_SEC == 1000, "the run-time clock counts thousandths of a second");

// A FILETIME's two 32-bit halves as one 64-bit count of 100 ns units.
std::int64_t to_100ns(FILETIME const& t) noexcept {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
}

}  // namespace

std::int64_t system_time_100ns_since_1601() noexcept {
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    return to_100ns(now);
}

int counter_frequency(std::int64_t* ticks_per_second) noexcept {
    LARGE_INTEGER frequency;
    if (!::QueryPerformanceFrequency(&frequency)) return static_cast<int>(::GetLastError());
    *ticks_per_second = frequency.QuadPart;
    return 0;
}

int counter(std::int64_t* ticks) noexcept {
    LARGE_INTEGER value;
    if (!::QueryPerformanceCounter(&value)) return static_cast<int>(::GetLastError());
    *ticks = value.QuadPart;
    return 0;
}

int thread_times(std::int64_t* kernel_100ns, std::int64_t* user_100ns) noexcept {
    FILETIME creation, exit, kernel, user;
    if (!::GetThreadTimes(::GetCurrentThread(), &creation, &exit, &kernel, &user))
        return static_cast<int>(::GetLastError());
    *kernel_100ns = to_100ns(kernel);
    *user_100ns = to_100ns(user);
    return 0;
}

int process_times(std::int64_t* kernel_100ns, std::int64_t* user_100ns) noexcept {
    FILETIME creation, exit, kernel, user;
    if (!::GetProcessTimes(::GetCurrentProcess(), &creation, &exit, &kernel, &user))
        return static_cast<int>(::GetLastError());
    *kernel_100ns = to_100ns(kernel);
    *user_100ns = to_100ns(user);
    return 0;
}

int run_time_ms(std::int64_t* milliseconds) noexcept {
    std::clock_t const ticks = std::clock();
    if (ticks == static_cast<std::clock_t>(-1)) return errno;
    *milliseconds = ticks;
    return 0;
}

int not_supported_error() noexcept { return ERROR_NOT_SUPPORTED; }

}  // namespace tarvik::chrono::detail::platform::os
