// The thread and process clocks: units, resolution and that they advance.
#include <tarvik/chrono.hpp>

#include <gtest/gtest.h>

#include "burn_cpu.hpp"

#include <chrono>
#include <cstdint>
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

    // Another thread's work is not counted here.
    auto mine = thread_clock::now();
    std::thread other([] { burn_cpu(30000000); });
    other.join();
    EXPECT_LT((thread_clock::now() - mine).count(), 10000000);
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
    auto before = process_user_cpu_clock::now();
    burn_cpu(30000000);
    EXPECT_GT((process_user_cpu_clock::now() - before).count(), 5000000);
}

}  // namespace
