// The churn workload the block allocator's benchmarks share, free of Google
// Benchmark and of the platform so that the Windows ratio program uses it
// too: blocks of the initial sizes stay live; each operation frees the block
// in one slot and allocates a block of a new size there.
#ifndef TARVIK_CONTAINER_BENCH_HEAP_CHURN_WORKLOAD_HPP
#define TARVIK_CONTAINER_BENCH_HEAP_CHURN_WORKLOAD_HPP

#include <tarvik/container/heap.hpp>

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <random>
#include <vector>

namespace heap_bench {

struct heap_allocator {
    static void* allocate(std::size_t n) { return tarvik::container::heap_malloc(n); }
    static void release(void* p) { tarvik::container::heap_free(p); }
};

// The C run-time's malloc: glibc's on Linux, the CRT's on Windows.
struct malloc_allocator {
    static void* allocate(std::size_t n) { return std::malloc(n); }
    static void release(void* p) { std::free(p); }
};

struct churn_plan {
    std::vector<std::size_t> initial;  // one size per live slot
    std::vector<std::size_t> slot;     // per operation: which block to replace
    std::vector<std::size_t> size;     // per operation: the new block's size
};

// `live` slots and `operations` replacements, sizes log-uniform in [lo, hi].
inline churn_plan make_plan(std::size_t live, std::size_t operations, double lo, double hi, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> log_size(std::log(lo), std::log(hi));
    std::uniform_int_distribution<std::size_t> pick(0, live - 1);
    churn_plan plan;
    for (std::size_t i = 0; i < live; ++i)
        plan.initial.push_back(static_cast<std::size_t>(std::exp(log_size(rng))));
    for (std::size_t i = 0; i < operations; ++i) {
        plan.slot.push_back(pick(rng));
        plan.size.push_back(static_cast<std::size_t>(std::exp(log_size(rng))));
    }
    return plan;
}

// One pass of a plan through allocator A, writing the first byte of every new
// block; `live` holds one pointer per slot and is empty again afterwards.
template <class A>
void churn_pass(const churn_plan& plan, std::vector<void*>& live) {
    for (std::size_t i = 0; i < live.size(); ++i) {
        live[i] = A::allocate(plan.initial[i]);
        static_cast<volatile char*>(live[i])[0] = 1;
    }
    for (std::size_t i = 0; i < plan.slot.size(); ++i) {
        void*& p = live[plan.slot[i]];
        A::release(p);
        p = A::allocate(plan.size[i]);
        static_cast<volatile char*>(p)[0] = 1;
    }
    for (void* p : live) A::release(p);
}

}  // namespace heap_bench

#endif
