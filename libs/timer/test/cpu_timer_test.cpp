// cpu_timer's states and arithmetic against real time and real CPU work.
#include <tarvik/timer.hpp>

#include <gtest/gtest.h>

#include "burn_cpu.hpp"

#include <chrono>
#include <thread>

namespace {

using tarvik::timer::cpu_timer;
using tarvik::timer::cpu_times;

constexpr std::int64_t ms = 1000000;

void spin(std::chrono::milliseconds cpu_time) { tarvik_test::burn_cpu(cpu_time); }

TEST(CpuTimer, MeasuresWallAndCpuTime) {
    cpu_timer t;
    EXPECT_FALSE(t.is_stopped());
    spin(std::chrono::milliseconds(30));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    t.stop();
    cpu_times e = t.elapsed();
    // CPU clocks step in ticks, of 10 ms on Linux and up to 15.625 ms on
    // Windows. The spin reads such a clock, so it can end one tick early.
    constexpr std::int64_t longest_tick = 15625000;
    EXPECT_GE(e.wall, 50 * ms - longest_tick);
    EXPECT_GT(e.user + e.system, 5 * ms);
    // The process's CPU time counts every thread of it, and Wine runs
    // threads of its own beside the test's (under emulation they took half
    // again the wall time), so the bound is loose: it catches a wrong unit or
    // a time counted many times over, not a few busy helper threads.
    EXPECT_LT(e.user + e.system, 4 * e.wall + 2 * longest_tick);
    EXPECT_EQ(e.user % 100, 0);
}

TEST(CpuTimer, StopTwiceKeepsTheFirstTimes) {
    cpu_timer t;
    spin(std::chrono::milliseconds(2));
    t.stop();
    cpu_times first = t.elapsed();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    t.stop();
    EXPECT_TRUE(t.is_stopped());
    EXPECT_EQ(t.elapsed(), first);
}

TEST(CpuTimer, ElapsedAndResumeLeaveARunningTimerRunning) {
    cpu_timer t;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    cpu_times a = t.elapsed();
    t.resume();  // running: nothing happens
    EXPECT_FALSE(t.is_stopped());
    cpu_times b = t.elapsed();
    EXPECT_GE(a.wall, 5 * ms);
    EXPECT_GE(b.wall, a.wall);  // the start sample was kept
}

TEST(CpuTimer, ResumeAccumulatesBothStretches) {
    cpu_timer t;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    t.stop();
    cpu_times first = t.elapsed();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // not counted
    t.resume();
    EXPECT_FALSE(t.is_stopped());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    t.stop();
    cpu_times total = t.elapsed();
    EXPECT_GE(total.wall, first.wall + 20 * ms);
    EXPECT_LT(total.wall, first.wall + 300 * ms);
}

TEST(CpuTimer, StartDiscardsTheAccumulatedTime) {
    cpu_timer t;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    t.stop();
    t.start();
    EXPECT_FALSE(t.is_stopped());
    EXPECT_LT(t.elapsed().wall, 100 * ms);
}

TEST(CpuTimer, FormatRendersTheElapsedTimes) {
    cpu_timer t;
    t.stop();
    EXPECT_EQ(t.format(3, "%w"), tarvik::timer::format(t.elapsed(), 3, "%w"));
    EXPECT_EQ(t.format(2), tarvik::timer::format(t.elapsed(), 2));
}

}  // namespace
