// Every failure row of the clocks, made real through the platform seam: the
// zero reading of now(), the error reported by now(ec), and the system_error
// thrown for the throw marker.
#include <tarvik/chrono.hpp>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>

#include "../src/platform_seam.hpp"
#include "platform_errors.hpp"

namespace {

using namespace tarvik::chrono;
using tarvik::chrono::detail::seam::query;
using tarvik::system::error_code;
using tarvik::system::system_category;
using tarvik::system::system_error;
using tarvik::system::throw_marker;

class ClockFailure : public ::testing::Test {
protected:
    void TearDown() override { detail::seam::clear_failures(); }
};

// A clock's two readings as counts (all three parts summed for the triple,
// which is zero only when each part is).
struct clock_row {
    char const* context;
    query failing;
    std::function<bool()> now_is_zero;
    std::function<bool(error_code&)> now_ec_is_zero;
};

template <class Clock>
bool is_zero(typename Clock::time_point t) {
    return t == typename Clock::time_point();
}

template <class Clock>
clock_row row(char const* context, query failing) {
    return {context, failing, [] { return is_zero<Clock>(Clock::now()); },
            [](error_code& ec) { return is_zero<Clock>(Clock::now(ec)); }};
}

std::vector<clock_row> const rows = {
    row<steady_clock>("chrono::steady_clock", query::counter),
    row<thread_clock>("chrono::thread_clock", query::thread_times),
    row<process_real_cpu_clock>("chrono::process_real_cpu_clock", query::run_time),
    row<process_user_cpu_clock>("chrono::process_user_cpu_clock", query::process_times),
    row<process_system_cpu_clock>("chrono::process_system_cpu_clock", query::process_times),
    row<process_cpu_clock>("chrono::process_cpu_clock", query::process_times),
    row<process_cpu_clock>("chrono::process_cpu_clock", query::run_time),
};

TEST_F(ClockFailure, EveryClockReportsItsQueryFailure) {
    for (auto const& r : rows) {
        SCOPED_TRACE(r.context);
        detail::seam::inject_failure(r.failing, EIO, -1);

        EXPECT_TRUE(r.now_is_zero());

        error_code ec;
        EXPECT_TRUE(r.now_ec_is_zero(ec));
        EXPECT_EQ(ec.value(), EIO);
        EXPECT_TRUE(ec.category() == system_category());
        EXPECT_TRUE(ec.failed());

        try {
            r.now_ec_is_zero(throw_marker());
            ADD_FAILURE() << "no exception";
        } catch (system_error const& e) {
            EXPECT_EQ(e.code().value(), EIO);
            EXPECT_EQ(std::string(e.what()), std::string(r.context) + ": " + system_category().message(EIO));
        }

        // A real reading may be zero (a young process has used no kernel time),
        // so success shows in the code alone.
        detail::seam::clear_failures();
        r.now_ec_is_zero(ec);
        EXPECT_FALSE(ec.failed());  // success clears the earlier error
        EXPECT_EQ(ec.value(), 0);
    }
}

TEST_F(ClockFailure, SteadyFrequencyFailureReportsNotSupported) {
    detail::seam::inject_failure(query::frequency, EIO, -1);
    EXPECT_EQ(steady_clock::now(), steady_clock::time_point());
    error_code ec;
    EXPECT_EQ(steady_clock::now(ec), steady_clock::time_point());
    EXPECT_EQ(ec.value(), platform_errors::not_supported);
    EXPECT_TRUE(ec.category() == system_category());
    try {
        steady_clock::now(throw_marker());
        ADD_FAILURE() << "no exception";
    } catch (system_error const& e) {
        EXPECT_EQ(std::string(e.what()).rfind("chrono::steady_clock: ", 0), 0u);
    }
}

TEST_F(ClockFailure, SteadyNowRetriesTheCounterFourTimes) {
    detail::seam::inject_failure(query::counter, EIO, 3);
    EXPECT_NE(steady_clock::now(), steady_clock::time_point());  // fourth read succeeds
    detail::seam::inject_failure(query::counter, EIO, 4);
    EXPECT_EQ(steady_clock::now(), steady_clock::time_point());
    EXPECT_NE(steady_clock::now(), steady_clock::time_point());  // the seam is spent

    detail::seam::inject_failure(query::counter, EIO, 1);  // now(ec) does not retry
    error_code ec;
    EXPECT_EQ(steady_clock::now(ec), steady_clock::time_point());
    EXPECT_EQ(ec.value(), EIO);
}

TEST_F(ClockFailure, ErrorValueTravelsUnchanged) {
    for (int error : {EPERM, EINVAL, EFAULT}) {
        detail::seam::inject_failure(query::thread_times, error, 1);
        error_code ec;
        thread_clock::now(ec);
        EXPECT_EQ(ec.value(), error);
    }
}

TEST_F(ClockFailure, CategoriesOfTwoLibrariesAgree) {
    detail::seam::inject_failure(query::thread_times, EIO, 1);
    error_code ec;
    thread_clock::now(ec);
    // The clock library carries its own copy of the system category; whether
    // or not it is the same object as this program's, the two compare equal
    // through their identifier.
    EXPECT_TRUE(ec.category() == system_category());
    EXPECT_EQ(ec, error_code(EIO, system_category()));
}

}  // namespace
