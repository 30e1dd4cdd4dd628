// The exported allocation, freeing, alignment, size and trim operations:
// each takes the state lock around the lockless core and keeps the
// allocated-bytes counter.
#include <tarvik/container/heap/allocation.hpp>
#include <tarvik/container/heap/commands.hpp>

#include "core.hpp"
#include "state_lock.hpp"

namespace tarvik::container {

using detail::g_state;

// The allocation command with only command_new and equal sizes, written out
// so the most frequent call takes the shortest path.
void* heap_malloc(std::size_t bytes) noexcept {
    detail::ensure_parameters();
    detail::state_lock hold(g_state);
    void* mem = detail::allocate(g_state, bytes);
    if (mem == nullptr) mem = detail::allocate(g_state, bytes);  // the command's second try
    if (mem != nullptr) detail::count_allocated(detail::size_of(detail::chunk_of(mem)));
    return mem;
}

void heap_free(void* block) noexcept {
    detail::state_lock hold(g_state);
    if (block != nullptr) detail::count_released(detail::size_of(detail::chunk_of(block)));
    detail::free_block(g_state, block);
}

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
    return detail::usable_size(detail::chunk_of(const_cast<void*>(block)));
}

std::size_t heap_chunksize(const void* block) noexcept {
    return detail::size_of(detail::chunk_of(const_cast<void*>(block)));
}

int heap_trim(std::size_t pad) noexcept {
    detail::ensure_parameters();
    detail::state_lock hold(g_state);
    return detail::trim(g_state, pad) ? 1 : 0;
}

}  // namespace tarvik::container
