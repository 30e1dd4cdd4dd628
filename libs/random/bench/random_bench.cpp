// One draw of the device against the raw kernel call it wraps and against
// the standard library's random_device.
#include <benchmark/benchmark.h>
#include <sys/random.h>

#include <random>

#include <tarvik/random.hpp>

namespace {

// Uses the default token, which on Linux opens the getrandom(2) source, so each draw also passes
// through the device's impl and the platform layer.
void device_getrandom_draw(benchmark::State& state) {
    tarvik::random::random_device device;
    for (auto _ : state) benchmark::DoNotOptimize(device());
}
BENCHMARK(device_getrandom_draw);

// The same draw from the device-file source, which reads from a descriptor opened once at
// construction.
void device_urandom_draw(benchmark::State& state) {
    tarvik::random::random_device device("/dev/urandom");
    for (auto _ : state) benchmark::DoNotOptimize(device());
}
BENCHMARK(device_urandom_draw);

// The baseline: the bare kernel call for the same 4 bytes, with no device layer around it.
void raw_getrandom_4_bytes(benchmark::State& state) {
    unsigned int value = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(getrandom(&value, sizeof value, 0));
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(raw_getrandom_4_bytes);

// The standard library's device, for comparison; its source is chosen by the library
// implementation.
void std_random_device_draw(benchmark::State& state) {
    std::random_device device;
    for (auto _ : state) benchmark::DoNotOptimize(device());
}
BENCHMARK(std_random_device_draw);

}  // namespace
