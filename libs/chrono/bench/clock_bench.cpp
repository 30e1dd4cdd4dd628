// The clocks against the standard library's, in the same run: the ratio of
// the two lines of each pair is the cost of our clock.
#include <tarvik/chrono.hpp>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

void BM_tarvik_steady_clock_now(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(tarvik::chrono::steady_clock::now());
}
BENCHMARK(BM_tarvik_steady_clock_now);

void BM_std_steady_clock_now(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(std::chrono::steady_clock::now());
}
BENCHMARK(BM_std_steady_clock_now);

void BM_tarvik_system_clock_now(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(tarvik::chrono::system_clock::now());
}
BENCHMARK(BM_tarvik_system_clock_now);

void BM_std_system_clock_now(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(std::chrono::system_clock::now());
}
BENCHMARK(BM_std_system_clock_now);

void BM_tarvik_steady_clock_now_ec(benchmark::State& state) {
    tarvik::system::error_code ec;
    for (auto _ : state) benchmark::DoNotOptimize(tarvik::chrono::steady_clock::now(ec));
}
BENCHMARK(BM_tarvik_steady_clock_now_ec);

}  // namespace
