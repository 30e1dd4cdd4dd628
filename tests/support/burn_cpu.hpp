// Test support: spend a given amount of CPU time in user mode.
//
// A loaded machine stretches the wall time of a spin, not its CPU time, so
// tests that expect CPU clocks to advance spin on the kernel's own thread
// clock. Reading that clock is a system call, so the spin reads it rarely:
// the kernel splits user and system time by sampling, and the tests want the
// time spent in user mode. Gives up after ten seconds of wall time.
#ifndef TARVIK_TESTS_SUPPORT_BURN_CPU_HPP
#define TARVIK_TESTS_SUPPORT_BURN_CPU_HPP

#include <time.h>

#include <chrono>
#include <cstdint>

namespace tarvik_test {

inline std::int64_t thread_cpu_ns() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

inline void burn_cpu(std::chrono::nanoseconds cpu_time) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    const std::int64_t start = thread_cpu_ns();
    volatile unsigned sink = 0;
    while (thread_cpu_ns() - start < cpu_time.count() && std::chrono::steady_clock::now() < deadline)
        for (int i = 0; i < 200000; ++i) sink = sink + i;
}

}  // namespace tarvik_test

#endif
