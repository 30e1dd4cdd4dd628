// The timer library's platform layer on POSIX systems: getrusage, whose
// microseconds become 100 ns units.
#include "../platform.hpp"

#include <sys/resource.h>

#include <cerrno>

namespace tarvik::timer::detail::platform {

namespace {
constexpr std::int64_t units_100ns_per_microsecond = 10;

std::int64_t to_100ns(timeval const& tv) noexcept {
    return (static_cast<std::int64_t>(tv.tv_sec) * 1000000 + tv.tv_usec) * units_100ns_per_microsecond;
}
}  // namespace

int process_times(std::int64_t* kernel_100ns, std::int64_t* user_100ns) noexcept {
    rusage usage;
    if (::getrusage(RUSAGE_SELF, &usage) != 0) return errno;
    *kernel_100ns = to_100ns(usage.ru_stime);
    *user_100ns = to_100ns(usage.ru_utime);
    return 0;
}

}  // namespace tarvik::timer::detail::platform
