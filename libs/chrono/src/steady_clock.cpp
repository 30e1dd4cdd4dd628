// The steady clock: the monotonic counter scaled to nanoseconds.
#include <tarvik/chrono/system_clocks.hpp>

#include "clock_report.hpp"
#include "platform.hpp"

namespace tarvik::chrono {

namespace {

constexpr char const context[] = "chrono::steady_clock";
// A failing counter read is retried at once: a transient failure should not
// turn into a zero reading.
constexpr int counter_reads = 4;

// Nanoseconds per counter tick, asked afresh on every reading; 0.0 when the
// frequency is unavailable. A zero frequency counts as unavailable, so the
// division is always defined.
double nanoseconds_per_tick() noexcept {
    std::int64_t frequency = 0;
    if (detail::platform::counter_frequency(&frequency) != 0 || frequency <= 0) return 0.0;
    return 1000000000.0 / static_cast<double>(frequency);
}

steady_clock::time_point reading(std::int64_t ticks, double ns_per_tick) noexcept {
    return steady_clock::time_point(
        steady_clock::duration(static_cast<std::int64_t>(static_cast<double>(ticks) * ns_per_tick)));
}

}  // namespace

steady_clock::time_point steady_clock::now() noexcept {
    double const ns_per_tick = nanoseconds_per_tick();
    if (!(ns_per_tick > 0.0)) {
        TARVIK_ASSERT_MSG(false, "Tarvik::Chrono - get_nanosecs_per_tic Internal Error");
        return time_point();
    }
    std::int64_t ticks = 0;
    int error = detail::platform::counter(&ticks);
    for (int reads = 1; error != 0 && reads < counter_reads; ++reads)
        error = detail::platform::counter(&ticks);
    if (error != 0) {
        TARVIK_ASSERT_MSG(false, "Tarvik::Chrono - QueryPerformanceCounter Internal Error");
        return time_point();
    }
    return reading(ticks, ns_per_tick);
}

steady_clock::time_point steady_clock::now(system::error_code& ec) {
    double const ns_per_tick = nanoseconds_per_tick();
    if (!(ns_per_tick > 0.0)) {
        detail::report_failure(ec, detail::platform::os::not_supported_error(), context);
        return time_point();
    }
    std::int64_t ticks = 0;
    if (int error = detail::platform::counter(&ticks)) {
        detail::report_failure(ec, error, context);
        return time_point();
    }
    system::report_success(ec);
    return reading(ticks, ns_per_tick);
}

}  // namespace tarvik::chrono
