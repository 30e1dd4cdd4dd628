// cpu_timer: samples and the elapsed-time arithmetic (field by field, signed
// 64-bit, no overflow checks).
#include <tarvik/chrono/system_clocks.hpp>
#include <tarvik/timer/cpu_timer.hpp>

#include "platform.hpp"
#include "timer_detail.hpp"

namespace tarvik::timer {

namespace {

constexpr nanosecond_type nanoseconds_per_100ns = 100;

cpu_times operator-(cpu_times const& a, cpu_times const& b) noexcept {
    return cpu_times{a.wall - b.wall, a.user - b.user, a.system - b.system};
}

}  // namespace

void detail::sample_cpu_times(cpu_times& t) noexcept {
    // The one function this library takes from the clock library.
    t.wall = chrono::steady_clock::now().time_since_epoch().count();
    std::int64_t kernel = 0, user = 0;
    if (platform::process_times(&kernel, &user) == 0) {
        t.system = kernel * nanoseconds_per_100ns;
        t.user = user * nanoseconds_per_100ns;
    } else {
        t.system = t.user = -1;
    }
}

void cpu_timer::start() noexcept {
    is_stopped_ = false;
    detail::sample_cpu_times(times_);
}

void cpu_timer::stop() noexcept {
    if (is_stopped_) return;
    is_stopped_ = true;
    cpu_times now;
    detail::sample_cpu_times(now);
    times_ = now - times_;
}

cpu_times cpu_timer::elapsed() const noexcept {
    if (is_stopped_) return times_;
    cpu_times now;
    detail::sample_cpu_times(now);
    return now - times_;
}

void cpu_timer::resume() noexcept {
    if (!is_stopped_) return;
    cpu_times const saved = times_;
    start();
    // Moving the start sample back by the time already accumulated makes later
    // readings include it.
    times_ = times_ - saved;
}

std::string cpu_timer::format(short places) const { return timer::format(elapsed(), places); }

std::string cpu_timer::format(short places, std::string const& format) const {
    return timer::format(elapsed(), places, format);
}

}  // namespace tarvik::timer
