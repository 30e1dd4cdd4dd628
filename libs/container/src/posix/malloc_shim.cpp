// libtarvik_malloc.so: a preloadable library that makes the block allocator
// the process's malloc. Every C allocation entry point is routed to heap_*:
//
//   LD_PRELOAD=<prefix>/lib/libtarvik_malloc.so program
//
// The defaults it sets for whole programs, and the TARVIK_MALLOC settings,
// are applied when it is loaded (malloc_startup.cpp); the tuning and
// statistics entry points are in malloc_introspection.cpp. realloc, in a
// multi-threaded program, moves a block of under 1 MiB rather than resizing
// it in place (see realloc below).
#include <tarvik/container/heap.hpp>

#include <errno.h>
#include <malloc.h>
#include <stdlib.h>
#include <string.h>
#include <sys/single_threaded.h>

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

namespace {

// In a multi-threaded program a block below this size is moved (a new
// block, a copy, the old one freed) rather than grown or cut in place:
// resizing in place takes the heap's lock, while the new block and the old
// one's release mostly go through the calling thread's cache. Moving also
// keeps the heap compact: blocks grown in place with room to spare, and
// tails cut off blocks, fragment a heap that many threads share. Only for
// larger blocks is the copy what costs most.
constexpr size_t move_rather_than_resize_below = size_t{1} << 20;

bool process_is_multi_threaded() noexcept { return __libc_single_threaded == 0; }

// The first `keep` bytes of block p in a new block of n bytes, p freed; null
// (p untouched) when no new block can be had.
void* move_block(void* p, size_t n, size_t keep) noexcept {
    void* q = tc::heap_malloc(n);
    if (q == nullptr) return nullptr;
    memcpy(q, p, keep);
    tc::heap_free(p);
    return q;
}

}  // namespace

// Single-threaded: shrinks in place (giving back a tail when worth it) or
// grows in place when the following memory is free, with room for half as
// much again; otherwise moves. Multi-threaded: a block that shrinks to half
// its size or more stays as it is, and one of under 1 MiB otherwise moves.
SHIM_EXPORT void* realloc(void* p, size_t n) noexcept {
    if (p == nullptr) return malloc(n);
    if (n == 0) {
        tc::heap_free(p);
        return nullptr;
    }
    const size_t old = tc::heap_size(p);
    size_t received = 0;
    const bool threads = process_is_multi_threaded();
    const bool in_place = !threads || old >= move_rather_than_resize_below;
    if (n <= old) {
        if (threads && n >= old / 2) return p;  // a tail not worth the lock
        if (in_place) {
            tc::heap_shrink(p, n, n, &received, 1);  // gives back a tail when worth it
            return p;
        }
        if (void* q = move_block(p, n, n)) return q;
        return p;  // no room for a smaller block: this one serves
    }
    if (in_place && tc::heap_grow(p, n, n + n / 2, &received) != 0) return p;
    void* q = move_block(p, n, old);
    if (q == nullptr) errno = ENOMEM;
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
