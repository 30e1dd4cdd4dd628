// The throw marker and the reporting rule of error_code& overloads.
#include <tarvik/system.hpp>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>

namespace {

using tarvik::system::error_code;
using tarvik::system::generic_category;
using tarvik::system::system_category;
using tarvik::system::system_error;
using tarvik::system::throw_marker;

// An operation written as the collection writes them.
int operation(bool fail, error_code& ec) {
    if (fail) {
        // When ec is a real code it receives EAGAIN in the system category. When ec is
        // throw_marker(), a system_error whose what-argument is "demo::operation" is thrown
        // instead.
        tarvik::system::report_or_throw(ec, EAGAIN, system_category(), "demo::operation");
        // Reached only when the failure was stored rather than thrown.
        return 0;  // neutral result
    }
    // Clears ec to 0 in the system category even after an earlier error; the marker is left
    // untouched.
    tarvik::system::report_success(ec);
    return 42;
}

TEST(ThrowMarker, IsTheFixedAddress) {
    // The test expects the marker to sit at address 8 exactly, and an ordinary default-built
    // error_code not to count as a marker.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&throw_marker()), 8u);
    EXPECT_TRUE(tarvik::system::is_throw_marker(throw_marker()));
    error_code real;
    EXPECT_FALSE(tarvik::system::is_throw_marker(real));
}

TEST(ReportOrThrow, RealCodeReceivesTheFailure) {
    error_code ec;
    EXPECT_EQ(operation(true, ec), 0);
    EXPECT_EQ(ec.value(), EAGAIN);
    EXPECT_TRUE(ec.category() == system_category());
    EXPECT_TRUE(ec.failed());
}

TEST(ReportOrThrow, SuccessClearsAnEarlierError) {
    error_code ec(EINVAL, generic_category());
    EXPECT_EQ(operation(false, ec), 42);
    EXPECT_EQ(ec.value(), 0);
    EXPECT_STREQ(ec.category().name(), "system");
    EXPECT_FALSE(ec.failed());
}

TEST(ReportOrThrow, MarkerThrowsTheWrappedSystemError) {
    try {
        // Passing the marker asks for an exception instead of a stored error, so control should
        // never reach FAIL.
        operation(true, throw_marker());
        FAIL() << "no exception";
    } catch (system_error const& e) {
        EXPECT_EQ(e.code().value(), EAGAIN);
        // rfind with position 0 checks only the start: what() must begin with the argument and ":
        // ".
        EXPECT_EQ(std::string(e.what()).rfind("demo::operation: ", 0), 0u);
        // The thrown system_error is also expected to derive from tarvik::exception.
        EXPECT_NE(dynamic_cast<tarvik::exception const*>(&e), nullptr);
    }
    EXPECT_EQ(operation(false, throw_marker()), 42);  // success touches nothing
}

}  // namespace
