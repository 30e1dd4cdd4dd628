// A cpu_timer start plus elapsed(), against the standard library's nearest
// equivalent in the same run: a steady_clock reading plus the process CPU
// clock, before and after.
#include <tarvik/timer.hpp>

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>

namespace {

void BM_tarvik_cpu_timer_start_elapsed(benchmark::State& state) {
    tarvik::timer::cpu_timer t;
    for (auto _ : state) {
        t.start();
        benchmark::DoNotOptimize(t.elapsed());
    }
}
BENCHMARK(BM_tarvik_cpu_timer_start_elapsed);

void BM_std_steady_clock_and_clock(benchmark::State& state) {
    for (auto _ : state) {
        auto wall0 = std::chrono::steady_clock::now();
        std::clock_t cpu0 = std::clock();
        auto wall1 = std::chrono::steady_clock::now();
        std::clock_t cpu1 = std::clock();
        benchmark::DoNotOptimize(wall1 - wall0);
        benchmark::DoNotOptimize(cpu1 - cpu0);
    }
}
BENCHMARK(BM_std_steady_clock_and_clock);

}  // namespace
