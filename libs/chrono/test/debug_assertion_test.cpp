// The debug library reports a failed clock query on standard error with its
// source file and aborts; now(ec) never asserts.
#include <tarvik/chrono.hpp>

#include <gtest/gtest.h>

#include <cerrno>

#include "../src/platform_seam.hpp"

namespace {

using namespace tarvik::chrono;
using tarvik::chrono::detail::seam::query;

// Each case injects its failure inside the test body, so the failure is also in place when the
// death statement runs in its child process.
class DebugAssertion : public ::testing::Test {
protected:
    // The threadsafe style runs each death statement in a freshly started run of the test program,
    // not in a plain fork of this process.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    // Clears any failure left in the seam when a case stops early, so it cannot reach later tests.
    void TearDown() override { detail::seam::clear_failures(); }
};

TEST_F(DebugAssertion, NowAbortsWithTheFailureText) {
    struct Case {
        query failing;
        void (*read)();
        char const* expected;  // regular expression of the report line
    };
    // Each pattern is matched against the child's standard error: the source file, a parenthesised
    // location, then the assertion text. All the process clocks share one message.
    Case const cases[] = {
        {query::frequency, [] { steady_clock::now(); },
         "steady_clock\\.cpp\\(.*\\): Assertion failed: Tarvik::Chrono - get_nanosecs_per_tic Internal "
         "Error"},
        {query::counter, [] { steady_clock::now(); },
         "steady_clock\\.cpp\\(.*\\): Assertion failed: Tarvik::Chrono - QueryPerformanceCounter Internal "
         "Error"},
        {query::thread_times, [] { thread_clock::now(); },
         "thread_clock\\.cpp\\(.*\\): Assertion failed: Tarvik::Chrono - Internal Error"},
        {query::run_time, [] { process_real_cpu_clock::now(); },
         "process_cpu_clocks\\.cpp\\(.*\\): Assertion failed: Tarvik::Chrono - Internal Error"},
        {query::process_times, [] { process_user_cpu_clock::now(); },
         "process_cpu_clocks\\.cpp\\(.*\\): Assertion failed: Tarvik::Chrono - Internal Error"},
        {query::process_times, [] { process_system_cpu_clock::now(); },
         "process_cpu_clocks\\.cpp\\(.*\\): Assertion failed: Tarvik::Chrono - Internal Error"},
        {query::process_times, [] { process_cpu_clock::now(); },
         "process_cpu_clocks\\.cpp\\(.*\\): Assertion failed: Tarvik::Chrono - Internal Error"},
        {query::run_time, [] { process_cpu_clock::now(); },
         "process_cpu_clocks\\.cpp\\(.*\\): Assertion failed: Tarvik::Chrono - Internal Error"},
    };
    for (auto const& c : cases) {
        // A count of -1 keeps the query failing on every call, rather than for a set number of
        // calls.
        detail::seam::inject_failure(c.failing, EIO, -1);
        EXPECT_DEATH(c.read(), c.expected);
        // Clearing between cases means each case's only failing query is its own; the run_time
        // case of the triple would otherwise fail first on process_times, with the same text.
        detail::seam::clear_failures();
    }
}

TEST_F(DebugAssertion, ErrorCodeOverloadDoesNotAssert) {
    // The same failure that aborts now() only yields the zero reading and the error here.
    detail::seam::inject_failure(query::counter, EIO, -1);
    tarvik::system::error_code ec;
    EXPECT_EQ(steady_clock::now(ec), steady_clock::time_point());
    EXPECT_EQ(ec.value(), EIO);

    // The triple reads the run time after the process times; its failure is
    // reported, never asserted.
    detail::seam::clear_failures();
    // Process times succeed here, so only the later run-time read fails.
    detail::seam::inject_failure(query::run_time, EIO, -1);
    tarvik::system::error_code triple_ec;
    EXPECT_EQ(process_cpu_clock::now(triple_ec), process_cpu_clock::time_point());
    EXPECT_EQ(triple_ec.value(), EIO);
}

}  // namespace
