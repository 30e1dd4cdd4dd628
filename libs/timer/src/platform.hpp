// The operating-system contract of the timer library: the process's CPU
// times. (Wall time comes from the clock library's steady clock.)
#ifndef TARVIK_LIBS_TIMER_SRC_PLATFORM_HPP
#define TARVIK_LIBS_TIMER_SRC_PLATFORM_HPP

#include <cstdint>

namespace tarvik::timer::detail::platform {

// The whole process's kernel and user CPU times in 100 ns units. Returns 0, or
// the platform's error value (errno on POSIX, GetLastError on Windows); the
// outputs are then unspecified. Thread-safe.
int process_times(std::int64_t* kernel_100ns, std::int64_t* user_100ns) noexcept;

}  // namespace tarvik::timer::detail::platform

#endif  // TARVIK_LIBS_TIMER_SRC_PLATFORM_HPP
