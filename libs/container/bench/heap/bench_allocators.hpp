// The allocators the block allocator's benchmarks compare: the block
// allocator, glibc malloc and mimalloc. The Debian mimalloc library exports
// malloc itself, so it is loaded with dlopen (RTLD_LOCAL) and called as
// mi_malloc/mi_free: the process keeps glibc's malloc as the peer.
#ifndef TARVIK_CONTAINER_BENCH_HEAP_BENCH_ALLOCATORS_HPP
#define TARVIK_CONTAINER_BENCH_HEAP_BENCH_ALLOCATORS_HPP

#include <tarvik/container/heap.hpp>

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cstddef>
#include <cstdlib>
#include <type_traits>
#include <vector>

namespace heap_bench {

namespace tc = tarvik::container;

struct heap_allocator {
    static void* allocate(std::size_t n) { return tc::heap_malloc(n); }
    static void release(void* p) { tc::heap_free(p); }
};

struct glibc_allocator {
    static void* allocate(std::size_t n) { return std::malloc(n); }
    static void release(void* p) { std::free(p); }
};

struct mimalloc_functions {
    void* (*allocate)(std::size_t) = nullptr;
    void (*release)(void*) = nullptr;
};
inline const mimalloc_functions& mimalloc() {
    static const mimalloc_functions functions = [] {
        mimalloc_functions f;
        if (void* lib = ::dlopen("libmimalloc.so.2", RTLD_NOW | RTLD_LOCAL)) {
            f.allocate = reinterpret_cast<void* (*)(std::size_t)>(::dlsym(lib, "mi_malloc"));
            f.release = reinterpret_cast<void (*)(void*)>(::dlsym(lib, "mi_free"));
        }
        return f;
    }();
    return functions;
}
struct mimalloc_allocator {
    static void* allocate(std::size_t n) { return mimalloc().allocate(n); }
    static void release(void* p) { mimalloc().release(p); }
};

template <typename A>
bool usable(benchmark::State& state) {
    if constexpr (std::is_same_v<A, mimalloc_allocator>) {
        if (mimalloc().allocate == nullptr) {
            state.SkipWithError("libmimalloc.so.2 not found");
            return false;
        }
    }
    return true;
}

// A churn workload: blocks of the initial sizes stay live; each operation
// frees the block in one slot and allocates a block of a new size there.
struct churn_plan {
    std::vector<std::size_t> initial;  // one size per live slot
    std::vector<std::size_t> slot;     // per operation: which block to replace
    std::vector<std::size_t> size;     // per operation: the new block's size
};

// One pass of a plan through allocator A, writing the first byte of every new
// block; `live` holds one pointer per slot and is empty again afterwards.
template <class A>
void churn_pass(const churn_plan& plan, std::vector<void*>& live) {
    for (std::size_t i = 0; i < live.size(); ++i) {
        live[i] = A::allocate(plan.initial[i]);
        static_cast<char*>(live[i])[0] = 1;
    }
    for (std::size_t i = 0; i < plan.slot.size(); ++i) {
        void*& p = live[plan.slot[i]];
        A::release(p);
        p = A::allocate(plan.size[i]);
        static_cast<char*>(p)[0] = 1;
    }
    for (void* p : live) A::release(p);
}

}  // namespace heap_bench

#endif
