// Statistics, usage queries and caller locks.
#include <tarvik/container/heap/allocation.hpp>
#include <tarvik/container/heap/commands.hpp>
#include <tarvik/container/heap/statistics.hpp>

#include <new>

#include "bins.hpp"
#include "core.hpp"
#include "state_lock.hpp"
#include "thread_cache.hpp"

namespace tarvik::container {

using detail::g_state;

namespace {

// Bytes of the footprint that the program does not hold: free chunks, the
// top chunk with its reserve, and the end of every older segment, where the
// heap keeps that segment's record in a chunk of its own closed by
// fenceposts (40 / 80 bytes). Found by walking each segment from its first
// chunk to the top chunk, its fenceposts or its end. Runs under the state
// lock.
std::size_t bytes_not_held(detail::malloc_state& m) noexcept {
    std::size_t sum = m.top_size + detail::top_reserve;
    for (detail::segment* sp = &m.first_segment; sp != nullptr; sp = sp->next) {
        char* end = sp->base + sp->size;
        auto* q = reinterpret_cast<detail::chunk*>(sp->base +
                                                   detail::align_offset(sp->base + detail::payload_offset));
        while (detail::raw(q) >= sp->base && detail::raw(q) < end && q != m.top) {
            if (q->head == detail::fencepost_head) {
                // The record chunk right before the fenceposts, and they.
                sum += detail::record_chunk_size + static_cast<std::size_t>(end - detail::raw(q));
                break;
            }
            if (!detail::is_this_in_use(q)) sum += detail::size_of(q);
            q = detail::next_chunk(q);
        }
    }
    return sum;
}

}  // namespace

malloc_stats heap_malloc_stats() noexcept {
    detail::ensure_parameters();
    detail::flush_thread_cache();
    detail::state_lock hold(g_state);
    if (g_state.top == nullptr) return {0, 0, 0};
    const std::size_t footprint = g_state.footprint.load(std::memory_order_relaxed);
    return {g_state.max_footprint, footprint, footprint - bytes_not_held(g_state) - detail::cached_bytes()};
}

std::size_t heap_in_use_memory() noexcept {
    detail::flush_thread_cache();
    // The counter includes what waits in the caches; a process without any
    // cache reads it alone, without the lock.
    if (!detail::any_thread_cache()) return detail::g_allocated_bytes.load(std::memory_order_relaxed);
    detail::state_lock hold(g_state);
    return detail::g_allocated_bytes.load(std::memory_order_relaxed) - detail::cached_bytes();
}

std::size_t heap_cached_memory() noexcept {
    detail::flush_thread_cache();
    if (!detail::any_thread_cache()) return 0;
    detail::state_lock hold(g_state);
    return detail::cached_bytes();
}

int heap_all_deallocated() noexcept { return heap_in_use_memory() == 0 ? 1 : 0; }

std::size_t heap_allocated_memory() noexcept {
    detail::ensure_parameters();
    detail::flush_thread_cache();
    detail::state_lock hold(g_state);
    if (g_state.top == nullptr) return 0;
    return g_state.footprint.load(std::memory_order_relaxed) - bytes_not_held(g_state) -
           detail::cached_bytes();
}

std::size_t heap_footprint() noexcept {
    detail::flush_thread_cache();
    return g_state.footprint.load(std::memory_order_relaxed);
}

int heap_malloc_check() noexcept {
    detail::ensure_parameters();
    return 1;
}

void* heap_sync_create() noexcept {
    detail::ensure_parameters();
    std::size_t received = 0;
    void* block = heap_allocation_command(command_new, 1, sizeof(detail::spin_word),
                                          sizeof(detail::spin_word), &received, nullptr)
                      .block;
    if (block != nullptr) ::new (block) detail::spin_word(detail::spin_free);
    return block;
}

void heap_sync_destroy(void* lock) noexcept {
    if (lock != nullptr) heap_free(lock);
}

bool heap_sync_lock(void* lock) noexcept {
    if (lock == nullptr) return false;  // no lock to hold
    detail::spin_acquire(*static_cast<detail::spin_word*>(lock));
    return true;
}

void heap_sync_unlock(void* lock) noexcept {
    if (lock != nullptr) detail::spin_release(*static_cast<detail::spin_word*>(lock));
}

}  // namespace tarvik::container
