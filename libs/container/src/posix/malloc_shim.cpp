// libtarvik_malloc.so: a preloadable library that makes the block allocator
// the process's malloc. Every C allocation entry point is routed to heap_*:
//
//   LD_PRELOAD=<prefix>/lib/libtarvik_malloc.so program
//
// Whole programs need other defaults than the library API keeps, so the
// library sets them through heap_mallopt when it is loaded (allocations made
// before that, by the libraries loaded ahead of it, get the API defaults):
// - a rising direct-mapping threshold: a program that frees a large mapped
//   block and allocates another gets it from the heap, not from a system
//   call each time (the threshold starts at 256 KiB and rises with the
//   blocks freed, up to 32 MiB on x86-64);
// - 1 MiB regions: a heap that grows to many megabytes asks the system for
//   memory a sixteenth as often as with 64 KiB regions.
#include <tarvik/container/heap.hpp>

#include <errno.h>
#include <malloc.h>
#include <stdlib.h>
#include <string.h>

namespace tc = tarvik::container;

#define SHIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr size_t page_size = 4096;

void* set_errno_on_null(void* p) noexcept {
    if (p == nullptr) errno = ENOMEM;
    return p;
}

void* aligned(size_t alignment, size_t n) noexcept {
    return set_errno_on_null(tc::heap_memalign(n, alignment));
}

}  // namespace

namespace {

constexpr int whole_program_granularity = 1 << 20;

[[gnu::constructor]] void set_whole_program_defaults() {
    tc::heap_mallopt(tc::option_rising_direct_threshold, 1);
    tc::heap_mallopt(tc::option_granularity, whole_program_granularity);
}

}  // namespace

// Lets a test ask the preloaded process whether the shim is in place.
SHIM_EXPORT int tarvik_heap_shim_active() { return 1; }

SHIM_EXPORT void* malloc(size_t n) noexcept { return set_errno_on_null(tc::heap_malloc(n)); }

SHIM_EXPORT void free(void* p) noexcept { tc::heap_free(p); }

SHIM_EXPORT void* calloc(size_t count, size_t size) noexcept {
    size_t n = 0;
    if (__builtin_mul_overflow(count, size, &n)) {
        errno = ENOMEM;
        return nullptr;
    }
    void* p = set_errno_on_null(tc::heap_malloc(n));
    if (p != nullptr) memset(p, 0, n);
    return p;
}

SHIM_EXPORT void* realloc(void* p, size_t n) noexcept {
    if (p == nullptr) return malloc(n);
    if (n == 0) {
        tc::heap_free(p);
        return nullptr;
    }
    const size_t old = tc::heap_size(p);
    size_t received = 0;
    if (n <= old) {
        tc::heap_shrink(p, n, n, &received, 1);  // gives back a tail when worth it
        return p;
    }
    if (tc::heap_grow(p, n, n + n / 2, &received) != 0) return p;
    void* q = tc::heap_malloc(n);
    if (q == nullptr) {
        errno = ENOMEM;
        return nullptr;
    }
    memcpy(q, p, old);
    tc::heap_free(p);
    return q;
}

SHIM_EXPORT void* reallocarray(void* p, size_t count, size_t size) noexcept {
    size_t n = 0;
    if (__builtin_mul_overflow(count, size, &n)) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(p, n);
}

SHIM_EXPORT void* memalign(size_t alignment, size_t n) noexcept { return aligned(alignment, n); }

SHIM_EXPORT void* aligned_alloc(size_t alignment, size_t n) noexcept { return aligned(alignment, n); }

SHIM_EXPORT int posix_memalign(void** out, size_t alignment, size_t n) noexcept {
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0 || alignment == 0) return EINVAL;
    void* p = tc::heap_memalign(n, alignment);
    if (p == nullptr) return ENOMEM;
    *out = p;
    return 0;
}

SHIM_EXPORT void* valloc(size_t n) noexcept { return aligned(page_size, n); }

SHIM_EXPORT void* pvalloc(size_t n) noexcept {
    return aligned(page_size, (n + page_size - 1) & ~(page_size - 1));
}

SHIM_EXPORT size_t malloc_usable_size(void* p) noexcept { return p == nullptr ? 0 : tc::heap_size(p); }
