// The wall clock: epoch, time_t conversions, and agreement with the C library.
#include <tarvik/chrono.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "../src/platform.hpp"

namespace {

using tarvik::chrono::system_clock;

TEST(SystemClock, TimeTConversions) {
    // 922337203685 is the largest of these: times ten million it gives 9223372036850000000, just
    // under the int64 maximum.
    for (std::int64_t t : {0LL, 1LL, -1LL, 1700000000LL, -1700000000LL, 922337203685LL}) {
        EXPECT_EQ(system_clock::to_time_t(system_clock::from_time_t(t)), t);
        EXPECT_EQ(system_clock::from_time_t(t).time_since_epoch().count(), t * 10000000);
    }
    // 100 ns before 1970 rounds toward 1970.
    EXPECT_EQ(system_clock::to_time_t(system_clock::time_point(system_clock::duration(-1))), 0);
    // This is one second and 100 ns before 1970; truncation toward zero gives -1 rather than -2.
    EXPECT_EQ(system_clock::to_time_t(system_clock::time_point(system_clock::duration(-10000001))), -1);
}

// The product is 134774 days, or 11644473600 seconds, which system_clock::now() subtracts.
TEST(SystemClock, EpochOffsetIs1601To1970) {
    // 369 years with 89 leap days, in 100 ns units.
    EXPECT_EQ(tarvik::chrono::detail::platform::epoch_1601_to_1970_100ns,
              (369LL * 365 + 89) * 86400 * 10000000);
}

TEST(SystemClock, AgreesWithTheSystemWallClock) {
    auto before = std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
    // Dividing our 100 ns count by 10 truncates to microseconds, as duration_cast does for the two
    // bounds, so the comparison holds when both clocks count from 1970.
    std::int64_t ours = system_clock::now().time_since_epoch().count() / 10;
    auto after = std::chrono::duration_cast<std::chrono::microseconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
    EXPECT_LE(before, ours);
    EXPECT_LE(ours, after);
}

TEST(SystemClock, ErrorCodeOverloadClearsAndNeverThrows) {
    // A failing value is set first: now(ec) must clear it.
    tarvik::system::error_code ec(5, tarvik::system::generic_category());
    EXPECT_GT(system_clock::now(ec).time_since_epoch().count(), 0);
    EXPECT_FALSE(ec.failed());
    EXPECT_EQ(ec.value(), 0);
    EXPECT_GT(system_clock::now(tarvik::system::throw_marker()).time_since_epoch().count(), 0);
}

TEST(Clocks, OnlyTheWallClockIsNotSteady) {
    using namespace tarvik::chrono;
    // The wall clock can be set back; all the other clocks report themselves steady.
    EXPECT_FALSE(system_clock::is_steady);
    EXPECT_TRUE(steady_clock::is_steady);
    EXPECT_TRUE(thread_clock::is_steady);
    EXPECT_TRUE(process_real_cpu_clock::is_steady);
    EXPECT_TRUE(process_user_cpu_clock::is_steady);
    EXPECT_TRUE(process_system_cpu_clock::is_steady);
    EXPECT_TRUE(process_cpu_clock::is_steady);
}

}  // namespace
