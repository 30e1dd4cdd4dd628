// Linux implementation of the container library's platform contract.
#include "../platform.hpp"

#include <sys/single_threaded.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace tarvik::container::platform {

namespace {
// Regions are reserved in 64 KiB units, as on the platform the allocator was
// first tuned for: it keeps segments few and large, and mmap accepts any
// multiple of the page size.
constexpr std::size_t region_granularity = 64 * 1024;
}  // namespace

system_info query_system_info() noexcept {
    long page = ::sysconf(_SC_PAGESIZE);
    std::size_t page_size = page > 0 ? static_cast<std::size_t>(page) : 4096;
    std::size_t granularity = region_granularity < page_size ? page_size : region_granularity;
    return {page_size, granularity};
}

std::uint32_t tick_count_ms() noexcept {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                                      static_cast<std::uint64_t>(now.tv_nsec) / 1000000u);
}

bool process_is_single_threaded() noexcept { return __libc_single_threaded != 0; }

void sleep_ms(unsigned milliseconds) noexcept {
    timespec left{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

}  // namespace tarvik::container::platform
