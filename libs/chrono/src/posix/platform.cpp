// The clock library's platform layer on POSIX systems (Linux).
//
//   wall time          clock_gettime(CLOCK_REALTIME), moved to the 1601 epoch
//   counter            clock_gettime(CLOCK_MONOTONIC) in nanoseconds, so its
//                      frequency is the constant 1e9 and asking for it is free
//   thread / process   getrusage(RUSAGE_THREAD / RUSAGE_SELF), microseconds
//   CPU times          scaled to 100 ns units
//   run time           CLOCK_MONOTONIC minus the process's start time
#include "../platform.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tarvik::chrono::detail::platform::os {

namespace {

constexpr std::int64_t nanoseconds_per_second = 1000000000;
constexpr std::int64_t units_100ns_per_microsecond = 10;

std::int64_t to_nanoseconds(timespec const& ts) noexcept {
    return static_cast<std::int64_t>(ts.tv_sec) * nanoseconds_per_second + ts.tv_nsec;
}

int clock_ns(clockid_t id, std::int64_t* ns) noexcept {
    timespec ts;
    if (::clock_gettime(id, &ts) != 0) return errno;
    *ns = to_nanoseconds(ts);
    return 0;
}

std::int64_t timeval_to_100ns(timeval const& tv) noexcept {
    return (static_cast<std::int64_t>(tv.tv_sec) * 1000000 + tv.tv_usec) * units_100ns_per_microsecond;
}

int rusage_times(int who, std::int64_t* kernel_100ns, std::int64_t* user_100ns) noexcept {
    rusage usage;
    if (::getrusage(who, &usage) != 0) return errno;
    *kernel_100ns = timeval_to_100ns(usage.ru_stime);
    *user_100ns = timeval_to_100ns(usage.ru_utime);
    return 0;
}

// The process's start time on the CLOCK_MONOTONIC scale, from the start time
// the kernel records (field 22 of /proc/self/stat: clock ticks since boot, on
// the CLOCK_BOOTTIME scale). Returns false when that is unavailable.
bool process_start_monotonic_ns(std::int64_t* start_ns) noexcept {
    int fd = ::open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char text[1024];
    ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) return false;
    text[n] = '\0';
    // The command name (field 2) may hold spaces and parentheses: fields are
    // counted after its last ')'. Field 3 follows it.
    char const* p = std::strrchr(text, ')');
    if (!p) return false;
    ++p;
    for (int field = 3; field < 22; ++field) {
        p = std::strchr(p + 1, ' ');
        if (!p) return false;
    }
    char* end = nullptr;
    unsigned long long start_ticks = std::strtoull(p + 1, &end, 10);
    long ticks_per_second = ::sysconf(_SC_CLK_TCK);
    if (end == p + 1 || ticks_per_second <= 0) return false;
    std::int64_t boot_ns = 0, mono_ns = 0;
    if (clock_ns(CLOCK_BOOTTIME, &boot_ns) != 0 || clock_ns(CLOCK_MONOTONIC, &mono_ns) != 0) return false;
    std::int64_t start_boot_ns =
        static_cast<std::int64_t>(start_ticks) * (nanoseconds_per_second / ticks_per_second);
    *start_ns = mono_ns - (boot_ns - start_boot_ns);
    return true;
}

// Fallback origin: when this library was loaded, which for a program linking
// it is the program's start.
std::int64_t const load_monotonic_ns = [] {
    std::int64_t ns = 0;
    clock_ns(CLOCK_MONOTONIC, &ns);
    return ns;
}();

std::int64_t process_start_ns() noexcept {
    static std::int64_t const start = [] {
        std::int64_t ns = 0;
        return process_start_monotonic_ns(&ns) && ns <= load_monotonic_ns ? ns : load_monotonic_ns;
    }();
    return start;
}

}  // namespace

std::int64_t system_time_100ns_since_1601() noexcept {
    timespec ts;
    ::clock_gettime(CLOCK_REALTIME, &ts);  // cannot fail for this clock
    return static_cast<std::int64_t>(ts.tv_sec) * 10000000 + ts.tv_nsec / 100 + epoch_1601_to_1970_100ns;
}

int counter_frequency(std::int64_t* ticks_per_second) noexcept {
    *ticks_per_second = nanoseconds_per_second;
    return 0;
}

int counter(std::int64_t* ticks) noexcept { return clock_ns(CLOCK_MONOTONIC, ticks); }

int thread_times(std::int64_t* kernel_100ns, std::int64_t* user_100ns) noexcept {
    return rusage_times(RUSAGE_THREAD, kernel_100ns, user_100ns);
}

int process_times(std::int64_t* kernel_100ns, std::int64_t* user_100ns) noexcept {
    return rusage_times(RUSAGE_SELF, kernel_100ns, user_100ns);
}

int run_time_ms(std::int64_t* milliseconds) noexcept {
    std::int64_t now_ns = 0;
    if (int e = clock_ns(CLOCK_MONOTONIC, &now_ns)) return e;
    *milliseconds = (now_ns - process_start_ns()) / 1000000;
    return 0;
}

int not_supported_error() noexcept { return ENOTSUP; }

}  // namespace tarvik::chrono::detail::platform::os
