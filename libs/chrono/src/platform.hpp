// The operating-system contract of the clock library.
//
// The clock logic calls only these functions. Each returns 0 on success or the
// platform's error value on failure (then the outputs are unspecified): errno
// on POSIX; on Windows GetLastError, and errno for the run-time clock. Times
// are 64-bit counts; every function is thread-safe and async-signal-safe
// unless noted.
//
// Each query that can fail passes through the failure seam first
// (platform_seam.hpp), so the tests built with it make the operating system
// fail on purpose; in the shipped libraries it is a constant 0.
#ifndef TARVIK_LIBS_CHRONO_SRC_PLATFORM_HPP
#define TARVIK_LIBS_CHRONO_SRC_PLATFORM_HPP

#include <cstdint>

#include "platform_seam.hpp"

namespace tarvik::chrono::detail::platform {

// 100 ns intervals from 1601-01-01 to 1970-01-01 UTC.
constexpr std::int64_t epoch_1601_to_1970_100ns = 116444736000000000LL;

namespace os {
// The wall time in 100 ns units since 1601-01-01 UTC. Cannot fail.
std::int64_t system_time_100ns_since_1601() noexcept;
// The frequency of the monotonic counter, in ticks per second (positive).
int counter_frequency(std::int64_t* ticks_per_second) noexcept;
// The monotonic counter.
int counter(std::int64_t* ticks) noexcept;
// The calling thread's kernel and user CPU times in 100 ns units.
int thread_times(std::int64_t* kernel_100ns, std::int64_t* user_100ns) noexcept;
// The process's kernel and user CPU times in 100 ns units.
int process_times(std::int64_t* kernel_100ns, std::int64_t* user_100ns) noexcept;
// Real time since the process started, in milliseconds. Not async-signal-safe
// on its first call (it reads the process's start time once).
int run_time_ms(std::int64_t* milliseconds) noexcept;
// The error value that says "this request is not supported".
int not_supported_error() noexcept;
}  // namespace os

inline std::int64_t system_time_100ns_since_1601() noexcept { return os::system_time_100ns_since_1601(); }

inline int counter_frequency(std::int64_t* ticks_per_second) noexcept {
    if (int e = seam::injected_failure(seam::query::frequency)) return e;
    return os::counter_frequency(ticks_per_second);
}
inline int counter(std::int64_t* ticks) noexcept {
    if (int e = seam::injected_failure(seam::query::counter)) return e;
    return os::counter(ticks);
}
inline int thread_times(std::int64_t* kernel_100ns, std::int64_t* user_100ns) noexcept {
    if (int e = seam::injected_failure(seam::query::thread_times)) return e;
    return os::thread_times(kernel_100ns, user_100ns);
}
inline int process_times(std::int64_t* kernel_100ns, std::int64_t* user_100ns) noexcept {
    if (int e = seam::injected_failure(seam::query::process_times)) return e;
    return os::process_times(kernel_100ns, user_100ns);
}
inline int run_time_ms(std::int64_t* milliseconds) noexcept {
    if (int e = seam::injected_failure(seam::query::run_time)) return e;
    return os::run_time_ms(milliseconds);
}

}  // namespace tarvik::chrono::detail::platform

#endif  // TARVIK_LIBS_CHRONO_SRC_PLATFORM_HPP
