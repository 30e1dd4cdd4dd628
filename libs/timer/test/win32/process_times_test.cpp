// On Windows a timer's CPU times are the process times the kernel keeps, and
// its wall time is the performance counter: each elapsed field lies between
// the raw differences measured just inside and just outside the timer's run.
#include <tarvik/timer.hpp>

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>

namespace {

struct raw_sample {
    std::int64_t wall_ns, user_ns, system_ns;
};

std::int64_t count_100ns(FILETIME const& t) {
    return static_cast<std::int64_t>((std::uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime);
}

raw_sample raw_now() {
    FILETIME c, e, k, u;
    GetProcessTimes(GetCurrentProcess(), &c, &e, &k, &u);
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return {static_cast<std::int64_t>(counter.QuadPart * (1e9L / frequency.QuadPart)), count_100ns(u) * 100,
            count_100ns(k) * 100};
}

TEST(WindowsProcessTimes, ElapsedFieldsLieBetweenTheRawDifferences) {
    raw_sample const outer_start = raw_now();
    tarvik::timer::cpu_timer timer;
    raw_sample const inner_start = raw_now();
    volatile unsigned sink = 0;
    for (int i = 0; i < 20000000; ++i) sink = sink + i;
    raw_sample const inner_stop = raw_now();
    timer.stop();
    raw_sample const outer_stop = raw_now();

    tarvik::timer::cpu_times const t = timer.elapsed();
    EXPECT_GE(t.wall, inner_stop.wall_ns - inner_start.wall_ns - 2);
    EXPECT_LE(t.wall, outer_stop.wall_ns - outer_start.wall_ns + 2);
    EXPECT_GE(t.user, inner_stop.user_ns - inner_start.user_ns);
    EXPECT_LE(t.user, outer_stop.user_ns - outer_start.user_ns);
    EXPECT_GE(t.system, inner_stop.system_ns - inner_start.system_ns);
    EXPECT_LE(t.system, outer_stop.system_ns - outer_start.system_ns);
    EXPECT_EQ(t.user % 100, 0);
    EXPECT_EQ(t.system % 100, 0);
}

}  // namespace
