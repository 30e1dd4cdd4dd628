// A performance-counter frequency that cannot be read is the failure
// "request not supported", whatever the frequency query itself reported.
#include <tarvik/chrono.hpp>

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "../../src/platform_seam.hpp"

namespace {

using namespace tarvik::chrono;
using tarvik::system::error_code;
using tarvik::system::system_category;
using tarvik::system::system_error;
using tarvik::system::throw_marker;

// ERROR_NOT_SUPPORTED is the value the clock must report, whatever the failed frequency query
// itself reported.
constexpr int error_not_supported = 50;  // ERROR_NOT_SUPPORTED

TEST(WindowsClocks, FrequencyFailureIsRequestNotSupported) {
    // Makes the frequency query fail with ERROR_INVALID_FUNCTION, so the checks below show that
    // the clock replaces that error with its own.
    detail::seam::inject_failure(detail::seam::query::frequency, ERROR_INVALID_FUNCTION, -1);
    // Without an error_code or throw marker, a failed read gives the zero time point and no
    // exception.
    EXPECT_EQ(steady_clock::now(), steady_clock::time_point());
    error_code ec;
    EXPECT_EQ(steady_clock::now(ec), steady_clock::time_point());
    // The injected ERROR_INVALID_FUNCTION must not reach the caller.
    EXPECT_EQ(ec.value(), error_not_supported);
    EXPECT_TRUE(ec.category() == system_category());
    try {
        steady_clock::now(throw_marker());
        ADD_FAILURE() << "no exception";
    } catch (system_error const& e) {
        EXPECT_EQ(e.code().value(), error_not_supported);
        // The message is the clock's name prefix followed by the system category's text for the
        // same error.
        EXPECT_EQ(std::string(e.what()),
                  "chrono::steady_clock: " + system_category().message(error_not_supported));
    }
    // Once the injected failures are cleared, the real counter is read again, and the same
    // error_code is reset to success.
    detail::seam::clear_failures();
    EXPECT_NE(steady_clock::now(ec), steady_clock::time_point());
    EXPECT_FALSE(ec.failed());
}

}  // namespace
