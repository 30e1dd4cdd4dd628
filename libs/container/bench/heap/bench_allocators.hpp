// The allocators the block allocator's benchmarks compare: the block
// allocator, glibc malloc and mimalloc. The Debian mimalloc library exports
// malloc itself, so it is loaded with dlopen (RTLD_LOCAL) and called as
// mi_malloc/mi_free: the process keeps glibc's malloc as the peer.
#ifndef TARVIK_CONTAINER_BENCH_HEAP_BENCH_ALLOCATORS_HPP
#define TARVIK_CONTAINER_BENCH_HEAP_BENCH_ALLOCATORS_HPP

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <type_traits>

#include "churn_workload.hpp"

namespace heap_bench {

using glibc_allocator = malloc_allocator;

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

}  // namespace heap_bench

#endif
