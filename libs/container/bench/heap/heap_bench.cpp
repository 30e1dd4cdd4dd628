// Throughput of the block allocator against glibc malloc and mimalloc:
// small churn (10,000 live blocks, and 100 for the work per operation alone),
// large churn and batch allocation. Each benchmark runs the same
// pre-generated operation sequence through every allocator, so the results
// read as ratios.
#include <tarvik/container/heap.hpp>

#include <benchmark/benchmark.h>

#include <vector>

#include "bench_allocators.hpp"

namespace tc = tarvik::container;

namespace {

using namespace heap_bench;

// --- workloads ----------------------------------------------------------------

// Replaces a random live block by a new one of a random size, touching each
// new block once.
template <typename A>
void churn(benchmark::State& state, const churn_plan& plan) {
    if (!usable<A>(state)) return;
    std::vector<void*> live(plan.initial.size());
    for (auto _ : state) {
        churn_pass<A>(plan, live);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * plan.slot.size()));
}

const churn_plan& small_plan() {
    static const churn_plan plan = make_plan(10000, 1000000, 8, 512, 1);
    return plan;
}
// The same churn over 100 live blocks: everything stays in the first-level
// cache, so this one measures the work per operation rather than memory
// latency.
const churn_plan& hot_plan() {
    static const churn_plan plan = make_plan(100, 1000000, 8, 512, 3);
    return plan;
}
const churn_plan& large_plan() {
    static const churn_plan plan = make_plan(64, 20000, 64 * 1024, 1024 * 1024, 2);
    return plan;
}

template <typename A>
void small_churn(benchmark::State& state) {
    churn<A>(state, small_plan());
}
template <typename A>
void hot_churn(benchmark::State& state) {
    churn<A>(state, hot_plan());
}
template <typename A>
void large_churn(benchmark::State& state) {
    churn<A>(state, large_plan());
}

constexpr std::size_t batch_nodes = 1000;
constexpr std::size_t node_size = 24;

void batch_heap_multialloc(benchmark::State& state) {
    tc::memchain chain;
    for (auto _ : state) {
        tc::heap_make_chain(chain);
        if (tc::heap_multialloc_nodes(batch_nodes, node_size, tc::multialloc_default_contiguous, &chain) ==
            0) {
            state.SkipWithError("batch allocation failed");
            return;
        }
        benchmark::DoNotOptimize(chain.first_node);
        tc::heap_multidealloc(&chain);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * batch_nodes));
}

// The loop a caller writes without batches: one allocation per node, linked
// the same way, then one free per node.
template <typename A>
void batch_loop(benchmark::State& state) {
    if (!usable<A>(state)) return;
    for (auto _ : state) {
        void* first = nullptr;
        for (std::size_t i = 0; i < batch_nodes; ++i) {
            void* node = A::allocate(node_size);
            *static_cast<void**>(node) = first;
            first = node;
        }
        benchmark::DoNotOptimize(first);
        while (first != nullptr) {
            void* next = *static_cast<void**>(first);
            A::release(first);
            first = next;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * batch_nodes));
}

}  // namespace

BENCHMARK(small_churn<heap_allocator>)->Name("small_churn/heap")->Unit(benchmark::kMillisecond);
BENCHMARK(small_churn<glibc_allocator>)->Name("small_churn/glibc")->Unit(benchmark::kMillisecond);
BENCHMARK(small_churn<mimalloc_allocator>)->Name("small_churn/mimalloc")->Unit(benchmark::kMillisecond);
BENCHMARK(hot_churn<heap_allocator>)->Name("small_churn_100_live/heap")->Unit(benchmark::kMillisecond);
BENCHMARK(hot_churn<glibc_allocator>)->Name("small_churn_100_live/glibc")->Unit(benchmark::kMillisecond);
BENCHMARK(hot_churn<mimalloc_allocator>)
    ->Name("small_churn_100_live/mimalloc")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(large_churn<heap_allocator>)->Name("large_churn/heap")->Unit(benchmark::kMillisecond);
BENCHMARK(large_churn<glibc_allocator>)->Name("large_churn/glibc")->Unit(benchmark::kMillisecond);
BENCHMARK(large_churn<mimalloc_allocator>)->Name("large_churn/mimalloc")->Unit(benchmark::kMillisecond);
BENCHMARK(batch_heap_multialloc)->Name("batch/heap_multialloc_nodes");
BENCHMARK(batch_loop<heap_allocator>)->Name("batch/heap_malloc_loop");
BENCHMARK(batch_loop<glibc_allocator>)->Name("batch/glibc_malloc_loop");
BENCHMARK(batch_loop<mimalloc_allocator>)->Name("batch/mimalloc_loop");
