// The thread and process clocks: units, resolution and that they advance.
#include <tarvik/chrono.hpp>

#include <gtest/gtest.h>

#include "burn_cpu.hpp"

#include <chrono>
#include <cstdint>
#include <sstream>
#include <thread>

namespace {

using namespace tarvik::chrono;

void burn_cpu(std::int64_t ns) { tarvik_test::burn_cpu(std::chrono::nanoseconds(ns)); }

TEST(ThreadClock, CountsTheCallingThreadsCpuTime) {
    auto before = thread_clock::now();
    burn_cpu(30000000);
    auto used = (thread_clock::now() - before).count();
    EXPECT_GT(used, 10000000);  // most of the 30 ms spin, allowing for preemption
    EXPECT_EQ(used % 100, 0);

    // Another thread's 200 ms of work is not counted here. Starting a thread
    // costs this one CPU time of its own (tens of milliseconds under the
    // thread sanitizer or a CPU emulator), so that cost, measured on an idle
    // thread, is taken off; thread times may advance in 10 ms ticks, so the
    // bound is half the other thread's work: counting it would double that.
    auto idle_start = thread_clock::now();
    std::thread([] {}).join();
    auto start_cost = thread_clock::now() - idle_start;
    auto mine = thread_clock::now();
    std::thread other([] { burn_cpu(200000000); });
    other.join();
    EXPECT_LT((thread_clock::now() - mine - start_cost).count(), 100000000);
}

TEST(ProcessClocks, ReadingsHaveTheirUnits) {
    burn_cpu(20000000);
    auto triple = process_cpu_clock::now().time_since_epoch().count();
    EXPECT_EQ(triple.real % 1000000, 0);  // whole milliseconds
    EXPECT_EQ(triple.user % 100, 0);
    EXPECT_EQ(triple.system % 100, 0);
    EXPECT_GT(triple.user, 0);
    EXPECT_GE(triple.real, 0);
    EXPECT_EQ(process_real_cpu_clock::now().time_since_epoch().count() % 1000000, 0);
    EXPECT_EQ(process_user_cpu_clock::now().time_since_epoch().count() % 100, 0);
    EXPECT_EQ(process_system_cpu_clock::now().time_since_epoch().count() % 100, 0);
}

TEST(ProcessClocks, RealTimeAdvancesWithTheWallClock) {
    auto before = process_real_cpu_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    auto slept = (process_real_cpu_clock::now() - before).count();
    EXPECT_GE(slept, 29000000);
    EXPECT_LT(slept, 2000000000);
}

TEST(ProcessClocks, UserTimeAdvancesWithWork) {
    // The kernel splits user and system time by sampling at its tick, and
    // under Wine every reading of the thread clock is a server call: a long
    // spin, so that the user share is sure to be sampled.
    auto before = process_user_cpu_clock::now();
    burn_cpu(100000000);
    EXPECT_GT((process_user_cpu_clock::now() - before).count(), 5000000);
}

TEST(ProcessTimes, ArithmeticActsOnEachFieldAlone) {
    using times = process_times<std::int64_t>;
    const times a(30, 20, 10);
    const times b(3, 2, 1);
    struct Case {
        const char* what;
        times result;
        times expected;
    };
    const Case cases[] = {
        {"sum", a + b, times(33, 22, 11)},
        {"difference", a - b, times(27, 18, 9)},
        {"scaled", a * 3, times(90, 60, 30)},
        {"divided", a / 10, times(3, 2, 1)},
        {"negated", -b, times(-3, -2, -1)},
        {"one value for all three", times(7), times(7, 7, 7)},
        {"default is the zero reading", times(), times(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.result.real, c.expected.real);
        EXPECT_EQ(c.result.user, c.expected.user);
        EXPECT_EQ(c.result.system, c.expected.system);
    }
    // Durations of triples subtract the same way, as two readings of the clock do.
    const process_cpu_clock::duration d = process_cpu_clock::duration(a) - process_cpu_clock::duration(b);
    EXPECT_TRUE(d.count() == times(27, 18, 9));
}

TEST(ProcessTimes, OrderedOnlyWhenEveryFieldIs) {
    using times = process_times<std::int64_t>;
    EXPECT_TRUE(times(1, 1, 1) < times(2, 2, 2));
    EXPECT_FALSE(times(1, 1, 1) < times(2, 2, 1));  // one field level: not below
    EXPECT_TRUE(times(1, 1, 1) <= times(2, 2, 1));
    EXPECT_FALSE(times(1, 3, 1) <= times(2, 2, 2));  // one field above
    EXPECT_FALSE(times(1, 3, 1) >= times(2, 2, 2));  // and neither above
    EXPECT_TRUE(times(2, 2, 2) > times(1, 1, 1));
    EXPECT_TRUE(times(4, 5, 6) == times(4, 5, 6));
    EXPECT_TRUE(times(4, 5, 6) != times(4, 5, 7));

    // Two readings of the same process are ordered, later after earlier.
    const auto first = process_cpu_clock::now();
    burn_cpu(20000000);
    const auto second = process_cpu_clock::now();
    EXPECT_TRUE(first.time_since_epoch().count() <= second.time_since_epoch().count());
}

TEST(ProcessTimes, PrintsRealUserSystemInBraces) {
    std::ostringstream out;
    out << process_times<std::int64_t>(1500, -2, 0);
    EXPECT_EQ(out.str(), "{1500;-2;0}");
}

}  // namespace
