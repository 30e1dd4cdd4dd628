// The wall clock: no failure path.
#include <tarvik/chrono/system_clocks.hpp>

#include "clock_report.hpp"
#include "platform.hpp"

namespace tarvik::chrono {

namespace {
// Duration counts are 100 ns units, so one second is ten million of them; to_time_t and
// from_time_t scale by this.
constexpr std::int64_t ticks_per_second = 10000000;  // 100 ns ticks
}

// The platform counts from 1601; subtracting the 1601-to-1970 offset gives a count since 1970.
system_clock::time_point system_clock::now() noexcept {
    return time_point(duration(detail::platform::system_time_100ns_since_1601() -
                               detail::platform::epoch_1601_to_1970_100ns));
}

// now() has no failure path, so this overload always reports success.
system_clock::time_point system_clock::now(system::error_code& ec) {
    time_point t = now();
    system::report_success(ec);
    return t;
}

std::int64_t system_clock::to_time_t(time_point const& t) noexcept {
    // Integer division truncates toward zero: a count of -1 gives 0, and -10000001 gives -1.
    return t.time_since_epoch().count() / ticks_per_second;
}

system_clock::time_point system_clock::from_time_t(std::int64_t t) noexcept {
    return time_point(duration(t * ticks_per_second));
}

}  // namespace tarvik::chrono
