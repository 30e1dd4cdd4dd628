// The clocks on Windows read the kernel's own sources: each reading lies
// between two raw readings of its source taken around it, in the clock's
// units.
#include <tarvik/chrono.hpp>

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <ctime>

namespace {

using namespace tarvik::chrono;
constexpr std::int64_t unix_epoch_100ns = 116444736000000000;  // 1970-01-01 on the 1601 scale

// FILETIME splits a 64-bit count of 100 ns intervals into two unsigned 32-bit halves; joining them
// as unsigned before the cast keeps the low half from being sign-extended.
std::int64_t count_100ns(FILETIME const& t) {
    return static_cast<std::int64_t>((std::uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime);
}

std::int64_t raw_counter() {
    LARGE_INTEGER v;
    QueryPerformanceCounter(&v);
    return v.QuadPart;
}

// Kernel and user CPU time, both counted in 100 ns units as FILETIME gives them.
struct cpu_100ns {
    std::int64_t kernel, user;
};

cpu_100ns raw_thread_times() {
    FILETIME c, e, k, u;
    GetThreadTimes(GetCurrentThread(), &c, &e, &k, &u);
    return {count_100ns(k), count_100ns(u)};
}

cpu_100ns raw_process_times() {
    FILETIME c, e, k, u;
    GetProcessTimes(GetCurrentProcess(), &c, &e, &k, &u);
    return {count_100ns(k), count_100ns(u)};
}

// The volatile sink keeps the loop from being optimised away, so the thread and the process have
// used some CPU before the readings are compared.
void spin_a_little() {
    volatile unsigned sink = 0;
    for (int i = 0; i < 3000000; ++i) sink = sink + i;
}

TEST(WindowsClocks, SteadyClockIsThePerformanceCounterInNanoseconds) {
    LARGE_INTEGER frequency;
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    // For example, a 10 MHz counter gives 100 ns per tick, and a reading of 5 ticks becomes 500
    // ns.
    long double const ns_per_tick = 1e9L / frequency.QuadPart;
    for (int i = 0; i < 100; ++i) {
        std::int64_t const before = raw_counter();
        // The clock is read between two raw counter readings, so its value must fall between their
        // scaled values.
        std::int64_t const ours = steady_clock::now().time_since_epoch().count();
        std::int64_t const after = raw_counter();
        // One nanosecond of slack for the double-precision scaling.
        EXPECT_GE(ours, static_cast<std::int64_t>(before * ns_per_tick) - 1);
        EXPECT_LE(ours, static_cast<std::int64_t>(after * ns_per_tick) + 1);
        // At 10 MHz each tick is exactly 100 ns, so every reading the clock converts must be a
        // whole number of ticks.
        if (frequency.QuadPart == 10000000) {
            EXPECT_EQ(ours % 100, 0);  // 100 ns ticks
        }
    }
}

TEST(WindowsClocks, SystemClockIsTheFileTimeSince1970) {
    FILETIME t;
    GetSystemTimeAsFileTime(&t);
    // FILETIME counts from 1601; subtracting the 1970 offset gives 100 ns units since 1970, the
    // unit and epoch that system_clock must count in.
    std::int64_t const before = count_100ns(t) - unix_epoch_100ns;
    std::int64_t const ours = system_clock::now().time_since_epoch().count();
    GetSystemTimeAsFileTime(&t);
    std::int64_t const after = count_100ns(t) - unix_epoch_100ns;
    EXPECT_LE(before, ours);
    EXPECT_LE(ours, after);
}

TEST(WindowsClocks, CpuClocksAreTheThreadAndProcessTimes) {
    spin_a_little();
    cpu_100ns const t0 = raw_thread_times();
    std::int64_t const thread = thread_clock::now().time_since_epoch().count();
    cpu_100ns const t1 = raw_thread_times();
    // thread_clock counts nanoseconds of kernel plus user time, so the 100 ns sums are scaled by
    // 100.
    EXPECT_GE(thread, (t0.kernel + t0.user) * 100);
    EXPECT_LE(thread, (t1.kernel + t1.user) * 100);

    cpu_100ns const p0 = raw_process_times();
    auto const triple = process_cpu_clock::now().time_since_epoch().count();
    std::int64_t const user = process_user_cpu_clock::now().time_since_epoch().count();
    std::int64_t const system = process_system_cpu_clock::now().time_since_epoch().count();
    cpu_100ns const p1 = raw_process_times();
    // Both the user field of the process_cpu_clock triple and the separate user clock must lie
    // within the two raw readings.
    for (std::int64_t u : {triple.user, user}) {
        EXPECT_GE(u, p0.user * 100);
        EXPECT_LE(u, p1.user * 100);
    }
    for (std::int64_t k : {triple.system, system}) {
        EXPECT_GE(k, p0.kernel * 100);
        EXPECT_LE(k, p1.kernel * 100);
    }
}

TEST(WindowsClocks, RealTimeIsTheRunTimeClockInMilliseconds) {
    std::int64_t const before = std::clock();
    std::int64_t const ours = process_real_cpu_clock::now().time_since_epoch().count();
    std::int64_t const after = std::clock();
    // Scaling clock() ticks by 1,000,000 to nanoseconds assumes millisecond ticks, which is what
    // the CRT's clock() gives here.
    EXPECT_GE(ours, before * 1000000);
    EXPECT_LE(ours, after * 1000000);
}

}  // namespace
