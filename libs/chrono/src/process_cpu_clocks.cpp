// The process's run time and CPU times.
#include <tarvik/chrono/process_cpu_clocks.hpp>

#include "clock_report.hpp"
#include "platform.hpp"

namespace tarvik::chrono {

namespace {

using detail::nanoseconds_per_100ns;

struct cpu_times_100ns {
    std::int64_t kernel = 0;
    std::int64_t user = 0;
};

// The process-times query shared by the three CPU clocks: `now()` asserts and
// yields the zero reading on failure; `now(ec)` reports. Returns false on
// failure.
bool query(cpu_times_100ns& t) noexcept {
    if (detail::platform::process_times(&t.kernel, &t.user) == 0) return true;
    TARVIK_ASSERT_MSG(false, detail::internal_error_text);
    return false;
}

bool query(cpu_times_100ns& t, system::error_code& ec, char const* context) {
    if (int error = detail::platform::process_times(&t.kernel, &t.user)) {
        detail::report_failure(ec, error, context);
        return false;
    }
    system::report_success(ec);
    return true;
}

// The user and system clocks: one part of the process times, read as a
// time point of `Clock`, or the zero reading when the query fails.
using cpu_time_part = std::int64_t cpu_times_100ns::*;

template <class Clock>
typename Clock::time_point part_reading(cpu_times_100ns const& t, cpu_time_part part) noexcept {
    return typename Clock::time_point(typename Clock::duration(t.*part * nanoseconds_per_100ns));
}

template <class Clock>
typename Clock::time_point part_now(cpu_time_part part) noexcept {
    cpu_times_100ns t;
    return query(t) ? part_reading<Clock>(t, part) : typename Clock::time_point();
}

template <class Clock>
typename Clock::time_point part_now(cpu_time_part part, system::error_code& ec, char const* context) {
    cpu_times_100ns t;
    return query(t, ec, context) ? part_reading<Clock>(t, part) : typename Clock::time_point();
}
// The run time in nanoseconds, read after the process times. `now()` asserts
// and yields false on failure; `now(ec)` reports through `ec`.
bool run_time(std::int64_t& real_ns) noexcept {
    std::int64_t ms = 0;
    if (detail::platform::run_time_ms(&ms) != 0) {
        TARVIK_ASSERT_MSG(false, detail::internal_error_text);
        return false;
    }
    real_ns = ms * detail::nanoseconds_per_millisecond;
    return true;
}

bool run_time(std::int64_t& real_ns, system::error_code& ec, char const* context) {
    std::int64_t ms = 0;
    if (int error = detail::platform::run_time_ms(&ms)) {
        detail::report_failure(ec, error, context);
        return false;
    }
    real_ns = ms * detail::nanoseconds_per_millisecond;
    return true;
}

process_cpu_clock::time_point triple_reading(cpu_times_100ns const& t, std::int64_t real) noexcept {
    std::int64_t const user = t.user * nanoseconds_per_100ns;
    std::int64_t const system = t.kernel * nanoseconds_per_100ns;
    return process_cpu_clock::time_point(
        process_cpu_clock::duration(process_times<std::int64_t>(real, user, system)));
}

}  // namespace

process_real_cpu_clock::time_point process_real_cpu_clock::now() noexcept {
    std::int64_t real = 0;
    return run_time(real) ? time_point(duration(real)) : time_point();
}

process_real_cpu_clock::time_point process_real_cpu_clock::now(system::error_code& ec) {
    std::int64_t real = 0;
    if (!run_time(real, ec, "chrono::process_real_cpu_clock")) return time_point();
    system::report_success(ec);
    return time_point(duration(real));
}

process_user_cpu_clock::time_point process_user_cpu_clock::now() noexcept {
    return part_now<process_user_cpu_clock>(&cpu_times_100ns::user);
}

process_user_cpu_clock::time_point process_user_cpu_clock::now(system::error_code& ec) {
    return part_now<process_user_cpu_clock>(&cpu_times_100ns::user, ec, "chrono::process_user_cpu_clock");
}

process_system_cpu_clock::time_point process_system_cpu_clock::now() noexcept {
    return part_now<process_system_cpu_clock>(&cpu_times_100ns::kernel);
}

process_system_cpu_clock::time_point process_system_cpu_clock::now(system::error_code& ec) {
    return part_now<process_system_cpu_clock>(&cpu_times_100ns::kernel, ec,
                                              "chrono::process_system_cpu_clock");
}

// The process times first, then the run time: a failure of either gives the
// zero reading (all three parts), reported through `ec` by `now(ec)`.
process_cpu_clock::time_point process_cpu_clock::now() noexcept {
    cpu_times_100ns t;
    std::int64_t real = 0;
    return query(t) && run_time(real) ? triple_reading(t, real) : time_point();
}

process_cpu_clock::time_point process_cpu_clock::now(system::error_code& ec) {
    char const* const context = "chrono::process_cpu_clock";
    cpu_times_100ns t;
    std::int64_t real = 0;
    if (!query(t, ec, context) || !run_time(real, ec, context)) return time_point();
    return triple_reading(t, real);
}

}  // namespace tarvik::chrono
