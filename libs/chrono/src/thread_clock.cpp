// The calling thread's CPU time: kernel plus user.
#include <tarvik/chrono/thread_clock.hpp>

#include "clock_report.hpp"
#include "platform.hpp"

namespace tarvik::chrono {

namespace {

// The clock name handed to report_failure with each failing query.
constexpr char const context[] = "chrono::thread_clock";

// Each part is scaled from 100 ns units before the sum, so the reading is always a whole multiple
// of 100 ns.
thread_clock::time_point reading(std::int64_t kernel_100ns, std::int64_t user_100ns) noexcept {
    return thread_clock::time_point(thread_clock::duration(kernel_100ns * detail::nanoseconds_per_100ns +
                                                           user_100ns * detail::nanoseconds_per_100ns));
}

}  // namespace

thread_clock::time_point thread_clock::now() noexcept {
    std::int64_t kernel = 0, user = 0;
    // On failure the assertion fires in a debug build; otherwise the zero reading is returned.
    if (detail::platform::thread_times(&kernel, &user) != 0) {
        TARVIK_ASSERT_MSG(false, detail::internal_error_text);
        return time_point();
    }
    return reading(kernel, user);
}

thread_clock::time_point thread_clock::now(system::error_code& ec) {
    std::int64_t kernel = 0, user = 0;
    // The platform's error value goes into ec unchanged, and this overload never asserts.
    if (int error = detail::platform::thread_times(&kernel, &user)) {
        detail::report_failure(ec, error, context);
        return time_point();
    }
    // Success overwrites any error left in ec by an earlier call.
    system::report_success(ec);
    return reading(kernel, user);
}

}  // namespace tarvik::chrono
