// Throughput of the memory resources beside libstdc++'s std::pmr, so each
// figure reads as a ratio (ours / std). Every pair runs the same request
// sequence over the same kind of upstream (the global new/delete resource).
#include <tarvik/container/pmr.hpp>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <memory_resource>
#include <random>
#include <vector>

namespace {

namespace ours = tarvik::container::pmr;

constexpr std::size_t monotonic_allocations = 1'000'000;
constexpr std::size_t churn_live_blocks = 10'000;
constexpr std::size_t churn_steps = 1 << 16;  // the random sequence a churn cycles through
constexpr std::size_t largest_pool_block = 4096;

std::vector<std::size_t> random_sizes(std::size_t count, std::size_t low, std::size_t high, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> size(low, high);
    std::vector<std::size_t> sizes(count);
    for (auto& s : sizes) s = size(random);
    return sizes;
}

// 1. A million small allocations from a monotonic buffer, then release().
template <class Monotonic>
void monotonic_fill_and_release(benchmark::State& state) {
    static const std::vector<std::size_t> sizes = random_sizes(monotonic_allocations, 8, 128, 1);
    Monotonic arena;
    for (auto _ : state) {
        for (std::size_t bytes : sizes) benchmark::DoNotOptimize(arena.allocate(bytes, 8));
        arena.release();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * sizes.size()));
}
BENCHMARK(monotonic_fill_and_release<ours::monotonic_buffer_resource>)->Name("monotonic/ours");
BENCHMARK(monotonic_fill_and_release<std::pmr::monotonic_buffer_resource>)->Name("monotonic/std");

// 1b. As a polymorphic allocator drives it: a default-constructed resource
// called through its base class (no inlining of the fast path), a million
// requests of log-uniform 8-128 bytes with alignment 8, the first byte of
// each written, then release().
std::vector<std::size_t> log_uniform_sizes(std::size_t count, double low, double high, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> exponent(std::log(low), std::log(high));
    std::vector<std::size_t> sizes(count);
    for (auto& s : sizes) s = static_cast<std::size_t>(std::exp(exponent(random)));
    return sizes;
}

template <class Monotonic, class Base>
void monotonic_through_base(benchmark::State& state) {
    static const std::vector<std::size_t> sizes = log_uniform_sizes(monotonic_allocations, 8, 128, 2);
    Monotonic arena;
    Base* base = &arena;
    benchmark::DoNotOptimize(base);
    for (auto _ : state) {
        for (std::size_t bytes : sizes) {
            auto* p = static_cast<unsigned char*>(base->allocate(bytes, 8));
            *p = 1;
        }
        arena.release();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * sizes.size()));
}
BENCHMARK(monotonic_through_base<ours::monotonic_buffer_resource, ours::memory_resource>)
    ->Name("monotonic_through_base/ours");
BENCHMARK(monotonic_through_base<std::pmr::monotonic_buffer_resource, std::pmr::memory_resource>)
    ->Name("monotonic_through_base/std");

// 2 and 3. Churn: free a random live block, allocate a new one of random
// size, over a fixed population of live blocks.
struct block {
    void* p;
    std::size_t bytes;
};

template <class Resource>
void churn(benchmark::State& state, Resource& resource, std::size_t live_count, unsigned seed) {
    const std::vector<std::size_t> sizes = random_sizes(churn_steps, 8, 4096, seed);
    const std::vector<std::size_t> victims = random_sizes(churn_steps, 0, live_count - 1, seed + 100);
    std::vector<block> live(live_count);
    for (std::size_t i = 0; i < live_count; ++i) {
        live[i] = {resource.allocate(sizes[i], 8), sizes[i]};
    }
    std::size_t step = 0;
    for (auto _ : state) {
        block& victim = live[victims[step]];
        resource.deallocate(victim.p, victim.bytes, 8);
        victim = {resource.allocate(sizes[step], 8), sizes[step]};
        benchmark::DoNotOptimize(victim.p);
        step = (step + 1) & (churn_steps - 1);
    }
    for (const block& b : live) resource.deallocate(b.p, b.bytes, 8);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

template <class Options>
Options pool_options() {
    Options options;
    options.largest_required_pool_block = largest_pool_block;
    return options;
}

template <class Pool, class Options>
void unsynchronized_churn(benchmark::State& state) {
    Pool pool(pool_options<Options>());
    churn(state, pool, churn_live_blocks, 7);
}
BENCHMARK(unsynchronized_churn<ours::unsynchronized_pool_resource, ours::pool_options>)
    ->Name("unsynchronized_pool_churn/ours");
BENCHMARK(unsynchronized_churn<std::pmr::unsynchronized_pool_resource, std::pmr::pool_options>)
    ->Name("unsynchronized_pool_churn/std");

// One resource shared by every thread of the run; each thread churns its
// own share of the live blocks.
template <class Pool, class Options>
void synchronized_churn(benchmark::State& state) {
    static Pool shared(pool_options<Options>());
    const auto threads = static_cast<std::size_t>(state.threads());
    churn(state, shared, churn_live_blocks / threads, 11 + static_cast<unsigned>(state.thread_index()));
}
BENCHMARK(synchronized_churn<ours::synchronized_pool_resource, ours::pool_options>)
    ->Name("synchronized_pool_churn/ours")
    ->Threads(1)
    ->Threads(4)
    ->UseRealTime();
BENCHMARK(synchronized_churn<std::pmr::synchronized_pool_resource, std::pmr::pool_options>)
    ->Name("synchronized_pool_churn/std")
    ->Threads(1)
    ->Threads(4)
    ->UseRealTime();

}  // namespace
