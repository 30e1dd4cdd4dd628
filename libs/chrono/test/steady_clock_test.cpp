// The steady clock reads the same monotonic counter as the C library.
#include <tarvik/chrono.hpp>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using tarvik::chrono::steady_clock;

TEST(SteadyClock, ReadsTheMonotonicCounterInNanoseconds) {
    // Our reading lies between two standard-library readings only if both count the same monotonic
    // counter in nanoseconds.
    auto before = std::chrono::steady_clock::now().time_since_epoch().count();
    auto ours = steady_clock::now().time_since_epoch().count();
    auto after = std::chrono::steady_clock::now().time_since_epoch().count();
    EXPECT_LE(before, ours);
    EXPECT_LE(ours, after);
}

TEST(SteadyClock, NeverGoesBack) {
    auto last = steady_clock::now();
    // Ten thousand back-to-back readings; ASSERT stops at the first step backward.
    for (int i = 0; i < 10000; ++i) {
        auto now = steady_clock::now();
        ASSERT_LE(last, now);
        last = now;
    }
}

TEST(SteadyClock, ErrorCodeOverloadClearsOnSuccess) {
    // A failing value is set first, so the check shows that success overwrites it.
    tarvik::system::error_code ec(5, tarvik::system::generic_category());
    EXPECT_GT(steady_clock::now(ec).time_since_epoch().count(), 0);
    EXPECT_EQ(ec, tarvik::system::error_code());
    // On success the throw-marker overload returns a reading and throws nothing.
    EXPECT_GT(steady_clock::now(tarvik::system::throw_marker()).time_since_epoch().count(), 0);
}

}  // namespace
