// The exported alignment, size and trim operations: each takes the state
// lock around the lockless core and keeps the allocated-bytes counter.
// heap_malloc and heap_free live with their cores (allocate.cpp,
// release.cpp) so that the compiler can fold each into one function.
#include <tarvik/container/heap/allocation.hpp>
#include <tarvik/container/heap/commands.hpp>

#include "core.hpp"
#include "state_lock.hpp"
#include "thread_cache.hpp"

namespace tarvik::container {

using detail::g_state;

void* heap_memalign(std::size_t bytes, std::size_t alignment) noexcept {
    if (alignment <= detail::chunk_alignment) return heap_malloc(bytes);
    detail::ensure_parameters();
    if (alignment < detail::min_chunk_size) alignment = detail::min_chunk_size;
    if ((alignment & (alignment - 1)) != 0) {
        // The next power of two; none exists above half the address space.
        if (alignment > (~std::size_t{0} >> 1) + 1) return nullptr;
        std::size_t a = detail::min_chunk_size;
        while (a < alignment) a <<= 1;
        alignment = a;
    }
    if (bytes >= detail::max_request - alignment) return nullptr;
    detail::state_lock hold(g_state);
    void* mem = detail::allocate_aligned(g_state, alignment, bytes);
    if (mem != nullptr) detail::count_allocated(detail::size_of(detail::chunk_of(mem)));
    return mem;
}

std::size_t heap_size(const void* block) noexcept {
    const std::size_t head = detail::load_head(detail::chunk_of(const_cast<void*>(block)));
    return (head & ~detail::flag_bits) -
           ((head & detail::in_use_bits) == 0 ? detail::direct_chunk_overhead : detail::chunk_overhead);
}

std::size_t heap_chunksize(const void* block) noexcept {
    return detail::load_head(detail::chunk_of(const_cast<void*>(block))) & ~detail::flag_bits;
}

int heap_trim(std::size_t pad) noexcept {
    detail::ensure_parameters();
    detail::flush_thread_cache();
    detail::state_lock hold(g_state);
    return detail::trim(g_state, pad) ? 1 : 0;
}

}  // namespace tarvik::container
