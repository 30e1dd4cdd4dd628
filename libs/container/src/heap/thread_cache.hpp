// The allocator's per-thread front end for small blocks. Once a process has
// had a second thread, each thread keeps a bounded cache of free chunks per
// chunk size, so most small allocations and frees run without the state
// lock. To the core a cached chunk is a block in use: it stays counted in
// the allocated-bytes counter and is neither merged nor binned until the
// cache gives it back. A cache gives chunks back when it grows past its
// bound (half of that size's list), when its thread ends, and on request
// (trimming and the statistics flush the calling thread's cache). While the
// process has only ever had one thread the front end is bypassed entirely.
#ifndef TARVIK_CONTAINER_SRC_HEAP_THREAD_CACHE_HPP
#define TARVIK_CONTAINER_SRC_HEAP_THREAD_CACHE_HPP

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "../platform.hpp"
#include "core.hpp"
#include "medium_cache.hpp"
#include "owned_counter.hpp"
// The layer's inline thread_slot(), from its directory on the include path.
#include "thread_slot.hpp"

namespace tarvik::container::detail {

// Chunks of up to 64 alignment units (512 / 1024 bytes) are cached; the
// size class of a chunk is its size in alignment units.
inline constexpr std::size_t cache_max_chunk = 64 * chunk_alignment;
inline constexpr unsigned cache_class_count = cache_max_chunk / chunk_alignment + 1;
// Requests whose chunk is cached: up to 508 / 1016 bytes.
inline constexpr std::size_t cache_max_request = cache_max_chunk - chunk_overhead;
// The medium classes (medium_cache.hpp) begin where these end.
static_assert(std::size_t{1} << medium_base_shift == cache_max_chunk);

// Bound of one size's list: about 16 KiB of chunks, at least 16 and at
// most 128 of them.
constexpr std::uint16_t cache_bound_for(std::size_t chunk_size) noexcept {
    const std::size_t n = chunk_size == 0 ? 128 : 16384 / chunk_size;
    return static_cast<std::uint16_t>(n < 16 ? 16 : n > 128 ? 128 : n);
}

// The bound of each size's list.
inline constexpr std::array<std::uint16_t, cache_class_count> cache_bounds = [] {
    std::array<std::uint16_t, cache_class_count> bounds{};
    for (unsigned k = 0; k < cache_class_count; ++k) bounds[k] = cache_bound_for(k * chunk_alignment);
    return bounds;
}();

// A cached chunk's payload holds the link to the next cached chunk of its
// size and, in the second word, the owning cache's key, by which a second
// free of a cached block is noticed.
struct cached_block {
    cached_block* next;
    std::uintptr_t key;
};
static_assert(sizeof(cached_block) <= min_chunk_size - chunk_overhead, "the links fit the smallest block");

// A thread's cache, in storage of its own from the platform layer (no
// allocation, and nothing of the heap's figures), zero-filled when set up.
// Only its thread touches the lists; the counts are read by the statistics
// of any thread, through the list of all caches.
struct thread_cache {
    cached_block* lists[cache_class_count];
    owned_counter<std::uint16_t> counts[cache_class_count];
    medium_lists medium;  // medium blocks, when that cache is on
    // Neighbours in the list of every thread's cache (state lock).
    thread_cache* next_cache;
    thread_cache* previous_cache;
};
static_assert(sizeof(thread_cache) <= platform::max_thread_storage);

// What a thread's slot holds once its cache is off: while the cache is
// being set up, after the thread's exit hook gave it back, or when it could
// not be set up. Every list is empty and full at once, so the fast paths
// find nothing in it and put nothing into it (they only read it) and go on
// to the slow paths, which tell it apart and use the core.
extern const thread_cache g_cache_off;

// Whether a thread without a cache should set one up now: the process has
// come to use the allocator from more than one thread (see
// platform::use_thread_caches) and option_thread_caches has not turned the
// front end off.
inline bool front_end_engaged() noexcept {
    return !g_parameters.thread_caches_off.load(std::memory_order_relaxed) && platform::use_thread_caches();
}

// The calling thread's cache as the fast paths of allocation and freeing
// see it: null before the thread's first use, else its cache or
// &g_cache_off.
[[gnu::always_inline]] inline thread_cache* fast_path_cache() noexcept {
    return static_cast<thread_cache*>(platform::thread_slot());
}

inline unsigned cache_class_of(std::size_t chunk_size) noexcept {
    return static_cast<unsigned>(chunk_size / chunk_alignment);
}

inline std::uintptr_t cache_key_of(const thread_cache* c) noexcept {
    return reinterpret_cast<std::uintptr_t>(c);
}

// A cached block for a request of `bytes` (at most cache_max_request), or
// null when the calling thread has none of that size.
[[gnu::always_inline]] inline void* cache_take(thread_cache* c, std::size_t bytes) noexcept {
    const unsigned k = cache_class_of(chunk_size_for(bytes));
    cached_block* b = c->lists[k];
    if (b == nullptr) return nullptr;
    c->lists[k] = b->next;
    --c->counts[k];
    b->key = 0;
    return b;
}

// Puts `mem` into cache c when that is all a free of it takes: a small block
// in use inside the heap, not seemingly cached already, whose size's list
// has room. False when the caller must take the slow path (cache_free).
[[gnu::always_inline]] inline bool cache_put(thread_cache* c, void* mem) noexcept {
    chunk* p = chunk_of(mem);
    const std::size_t head = load_head(p);
    const std::size_t s = head & ~flag_bits;
    // One unsigned comparison for min_chunk_size <= s <= cache_max_chunk.
    if ((head & in_use_bit) == 0 || s - min_chunk_size > cache_max_chunk - min_chunk_size ||
        !within_heap_span(p)) {
        return false;
    }
    auto* b = static_cast<cached_block*>(mem);
    const unsigned k = cache_class_of(s);
    if (b->key == cache_key_of(c) || c->counts[k] >= cache_bounds[k]) return false;
    b->next = c->lists[k];
    b->key = cache_key_of(c);
    c->lists[k] = b;
    ++c->counts[k];
    return true;
}

// The out-of-line parts, each taking the state lock as needed.

// Allocates `bytes` for a thread of a multi-threaded process whose cache had
// no block of that size (or that has no cache yet: it is set up here): fills
// the cache's list for that size as well.
void* cache_miss_allocate(std::size_t bytes) noexcept;

// Frees `mem` (not null) in a multi-threaded process: into the calling
// thread's cache when it is a small block in use, else through the core.
// Ends the process on a block that is not in use.
void cache_free(void* mem) noexcept;

// Gives every chunk in the calling thread's cache back to the core.
void flush_thread_cache() noexcept;

// Chunk bytes of the blocks that wait in every thread's cache (state lock
// held): to the core they are in use, but no caller holds them. Exact while
// the other threads do not allocate or free; else a value each cache had a
// moment ago.
std::size_t cached_bytes() noexcept;

// Whether any thread has a cache; needs no lock.
bool any_thread_cache() noexcept;

}  // namespace tarvik::container::detail

#endif
