// The per-thread front end: see thread_cache.hpp.
#include "thread_cache.hpp"

#include <new>
#include <utility>

#include "../platform.hpp"
#include "failure.hpp"
#include "state_lock.hpp"

namespace tarvik::container::detail {

namespace {
template <std::size_t... k>
constexpr thread_cache full_and_empty(std::index_sequence<k...>) noexcept {
    return thread_cache{{}, {cache_bounds[k]...}, {}, nullptr, nullptr};
}
}  // namespace

constinit const thread_cache g_cache_off = full_and_empty(std::make_index_sequence<cache_class_count>{});

namespace {

// Every thread's cache, newest first. Changed under the state lock; read
// without it only to ask whether there is any.
std::atomic<thread_cache*> g_caches{nullptr};

void register_cache(thread_cache* c) noexcept {
    thread_cache* const first = g_caches.load(std::memory_order_relaxed);
    c->previous_cache = nullptr;
    c->next_cache = first;
    if (first != nullptr) first->previous_cache = c;
    g_caches.store(c, std::memory_order_relaxed);
}

void unregister_cache(thread_cache* c) noexcept {
    if (c->previous_cache != nullptr) {
        c->previous_cache->next_cache = c->next_cache;
    } else {
        g_caches.store(c->next_cache, std::memory_order_relaxed);
    }
    if (c->next_cache != nullptr) c->next_cache->previous_cache = c->previous_cache;
}

std::uintptr_t key_of(const thread_cache* c) noexcept { return cache_key_of(c); }

// Hands a cached block back to the core (state lock held).
void give_back(malloc_state& m, void* mem) noexcept {
    count_released(size_of(chunk_of(mem)));
    free_block(m, mem);
}

void give_back_list(malloc_state& m, cached_block* b) noexcept {
    while (b != nullptr) {
        cached_block* next = b->next;
        give_back(m, b);
        b = next;
    }
}

void push(thread_cache* c, unsigned k, void* mem) noexcept {
    auto* b = static_cast<cached_block*>(mem);
    b->next = c->lists[k];
    b->key = key_of(c);
    c->lists[k] = b;
    ++c->counts[k];
}

// Gives every cached block back (state lock held).
void give_back_all(thread_cache* c) noexcept {
    for (unsigned k = 0; k < cache_class_count; ++k) {
        give_back_list(g_state, c->lists[k]);
        c->lists[k] = nullptr;
        c->counts[k] = 0;
    }
    medium_give_back_all(c);
}

thread_cache* cache_off() noexcept { return const_cast<thread_cache*>(&g_cache_off); }

// The thread-exit hook: the cache goes back to the core, and whatever the
// thread frees from now on goes straight to the core too.
void release_thread_cache(void* value) noexcept {
    auto* c = static_cast<thread_cache*>(value);
    if (c == cache_off()) return;
    platform::set_thread_slot(cache_off(), &release_thread_cache);
    {
        state_lock hold(g_state);
        give_back_all(c);
        unregister_cache(c);
    }
    platform::release_thread_storage(c);
}

// Sets up the calling thread's cache; null when it cannot be.
[[gnu::noinline]] thread_cache* set_up_cache() noexcept {
    // Whatever the system allocates while the exit hook is arranged goes to
    // the core.
    if (!platform::set_thread_slot(cache_off(), &release_thread_cache)) return nullptr;
    void* storage = platform::acquire_thread_storage(sizeof(thread_cache));
    if (storage == nullptr) return nullptr;
    auto* c = new (storage) thread_cache{};
    {
        state_lock hold(g_state);
        register_cache(c);
    }
    if (!platform::set_thread_slot(c, &release_thread_cache)) {
        state_lock hold(g_state);
        unregister_cache(c);
        platform::release_thread_storage(storage);
        return nullptr;
    }
    return c;
}

// The calling thread's cache, set up on first use; null when it is off.
thread_cache* cache_of_this_thread() noexcept {
    thread_cache* c = fast_path_cache();
    if (c == nullptr) return set_up_cache();
    return c == cache_off() ? nullptr : c;
}

// A second free of a block that still sits in this cache.
void check_not_cached(const thread_cache* c, unsigned k, const cached_block* b) noexcept {
    for (const cached_block* x = c->lists[k]; x != nullptr; x = x->next) {
        if (x == b) heap_corrupted(check_double_free, b);
    }
}

// A list past its bound keeps its most recently freed half; the rest goes
// back to the core under one lock.
void shorten_list(thread_cache* c, unsigned k) noexcept {
    const unsigned keep = cache_bounds[k] / 2u;
    cached_block* last_kept = c->lists[k];
    for (unsigned i = 1; i < keep; ++i) last_kept = last_kept->next;
    cached_block* rest = last_kept->next;
    last_kept->next = nullptr;
    c->counts[k] = static_cast<std::uint16_t>(keep);
    state_lock hold(g_state);
    give_back_list(g_state, rest);
}

}  // namespace

void* cache_miss_allocate(std::size_t bytes) noexcept {
    thread_cache* c = cache_of_this_thread();
    std::size_t request = bytes;  // rounded up to its class for the medium cache
    if (c != nullptr && bytes > cache_max_request) {
        if (void* mem = medium_take(c, bytes, &request)) return mem;
    }
    state_lock hold(g_state);
    if (c != nullptr && bytes <= cache_max_request) {
        // One chunk carved into half a list's worth of blocks of this size:
        // the first is the caller's, the rest fill the cache. Blocks of one
        // thread thus lie together, away from other threads' blocks.
        const std::size_t nb = chunk_size_for(bytes);
        const unsigned k = cache_class_of(nb);
        const std::size_t fill = cache_bounds[k] / 2u;
        // The run is several KiB: with a low direct-mapping threshold it
        // would get a mapping of its own, which cannot be cut into blocks.
        void* run = nullptr;
        {
            direct_mapping_off no_direct(g_state);
            run = allocate(g_state, fill * nb - chunk_overhead);
        }
        if (run != nullptr) {
            chunk* p = chunk_of(run);
            const std::size_t total = size_of(p);
            count_allocated(total);
            // Every piece is marked in use before any is cached, so a piece
            // given back below finds its neighbours in order.
            std::size_t prev_bit = p->head & prev_in_use_bit;
            chunk* piece = p;
            for (std::size_t i = 0; i < fill; ++i) {
                const std::size_t s = i + 1 < fill ? nb : total - (fill - 1) * nb;
                piece->head = s | in_use_bit | prev_bit;
                prev_bit = prev_in_use_bit;
                piece = chunk_at(piece, s);
            }
            piece = chunk_at(p, nb);
            for (std::size_t i = 1; i < fill; ++i) {
                const std::size_t s = size_of(piece);
                chunk* next = chunk_at(piece, s);
                const unsigned kk = cache_class_of(s);
                if (s <= cache_max_chunk && c->counts[kk] < cache_bounds[kk]) {
                    push(c, kk, payload_of(piece));
                } else {
                    give_back(g_state, payload_of(piece));
                }
                piece = next;
            }
            return run;
        }
    }
    // A request rounded up to its medium class must not turn into a mapping
    // of its own where the caller's request would not: at or above the
    // direct-mapping threshold in force, rounding gains nothing (a mapped
    // block is never cached), so the request is left as it is.
    if (request != bytes && chunk_size_for(request) >= g_parameters.direct_threshold) request = bytes;
    void* mem = allocate(g_state, request);
    if (mem == nullptr) {
        mem = allocate(g_state, bytes);  // the allocation command's second try
        if (mem == nullptr) return nullptr;
    }
    count_allocated(size_of(chunk_of(mem)));
    return mem;
}

void cache_free(void* mem) noexcept {
    // No block exists before the first region (the least address is set with
    // it); a thread that has a cache has seen one, so only this slow path
    // needs the check.
    if (g_least_address.load(std::memory_order_relaxed) == nullptr)
        heap_corrupted(check_invalid_pointer, mem);
    thread_cache* c = cache_of_this_thread();
    chunk* p = chunk_of(mem);
    const std::size_t head = load_head(p);
    const std::size_t s = head & ~flag_bits;
    // A small block in use (not free, not directly mapped) inside the heap.
    if (c != nullptr && s <= cache_max_chunk && s >= min_chunk_size && (head & in_use_bit) != 0 &&
        within_heap_span(p)) {
        const unsigned k = cache_class_of(s);
        if (static_cast<cached_block*>(mem)->key == key_of(c))
            check_not_cached(c, k, static_cast<cached_block*>(mem));
        push(c, k, mem);
        if (c->counts[k] > cache_bounds[k]) shorten_list(c, k);
        return;
    }
    if (c != nullptr && medium_put(c, mem, head)) return;
    state_lock hold(g_state);
    count_released(size_of(p));
    free_block(g_state, mem);
}

void flush_thread_cache() noexcept {
    thread_cache* c = fast_path_cache();
    if (c == nullptr || c == cache_off()) return;
    bool any = c->medium.bytes != 0;
    for (std::uint16_t n : c->counts) any |= n != 0;
    if (!any) return;
    state_lock hold(g_state);
    give_back_all(c);
}

std::size_t cached_bytes() noexcept {
    std::size_t sum = 0;
    for (const thread_cache* c = g_caches.load(std::memory_order_relaxed); c != nullptr; c = c->next_cache) {
        // A chunk's size class is its size in alignment units.
        for (unsigned k = 0; k < cache_class_count; ++k)
            sum += std::size_t{c->counts[k]} * k * chunk_alignment;
        sum += c->medium.bytes;
    }
    return sum;
}

bool any_thread_cache() noexcept { return g_caches.load(std::memory_order_relaxed) != nullptr; }

}  // namespace tarvik::container::detail
