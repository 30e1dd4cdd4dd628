// The lockless operations of the block allocator. Every function here expects
// the parameters initialised and the state lock held (see state_lock.hpp);
// the exported functions in api.cpp, commands.cpp, batch.cpp and
// statistics.cpp take the lock and keep the allocated-bytes counter.
#ifndef TARVIK_CONTAINER_SRC_HEAP_CORE_HPP
#define TARVIK_CONTAINER_SRC_HEAP_CORE_HPP

#include <cstddef>

#include "../sync/parameters.hpp"
#include "../sync/state.hpp"
#include "layout.hpp"

namespace tarvik::container::detail {

// --- allocate.cpp ----------------------------------------------------------

// A block of at least `bytes` usable bytes from the bins, the designated
// victim, the top chunk or new system memory; null when none can be had.
void* allocate(malloc_state& m, std::size_t bytes) noexcept;

// A block of `bytes` aligned to `alignment` (a power of two above the chunk
// alignment, checked by the caller against overflow); null on exhaustion.
void* allocate_aligned(malloc_state& m, std::size_t alignment, std::size_t bytes) noexcept;

// --- release.cpp -----------------------------------------------------------

// Frees the block at `mem` (null does nothing), merging with free
// neighbours; may trim or release free segments. Ends the process on a
// block that is not in use or whose neighbours are broken.
void free_block(malloc_state& m, void* mem) noexcept;

// Gives back a piece p of size s split off a block: merged like a freed
// chunk, but p need not be marked in use, merging into top never trims and
// no release check is counted.
void dispose_chunk(malloc_state& m, chunk* p, std::size_t s) noexcept;

// --- system_memory.cpp -----------------------------------------------------

// Serves chunk size nb from new system memory (a directly mapped chunk, or a
// region appended, prepended or added as a segment); null on failure, with
// the state unchanged.
void* system_allocate(malloc_state& m, std::size_t nb) noexcept;

// Returns a directly mapped chunk's region to the system.
void release_direct(malloc_state& m, chunk* p) noexcept;

// Whether a directly mapped chunk can stay as it is for chunk size nb.
bool direct_resize_accepts(const malloc_state& m, chunk* p, std::size_t nb) noexcept;

// Gives free memory back: the free tail of the top segment beyond `pad`
// and wholly free older segments. True when anything went back.
bool trim(malloc_state& m, std::size_t pad) noexcept;

// Releases every older segment that has become one free chunk; returns the
// bytes released.
std::size_t release_unused_segments(malloc_state& m) noexcept;

// The segment whose range holds `address`, or null.
segment* segment_holding(malloc_state& m, const void* address) noexcept;

// Serves chunk size nb (below the top size) from the start of the top
// chunk; the rest stays the top chunk.
inline void* split_top(malloc_state& m, std::size_t nb) noexcept {
    const std::size_t rsize = m.top_size -= nb;
    chunk* p = m.top;
    chunk* r = m.top = chunk_at(p, nb);
    r->head = rsize | prev_in_use_bit;
    set_size_in_use_and_prev(p, nb);
    return payload_of(p);
}

// Direct mapping is off while a run is taken to be carved into several
// blocks (a batch, a thread cache's refill): every piece must be an ordinary
// chunk of a segment that can be freed on its own, so the run comes from the
// heap proper whatever the direct-mapping threshold. The state lock is held.
class direct_mapping_off {
public:
    explicit direct_mapping_off(malloc_state& m) noexcept
        : m_(m), was_on_((m.flags.load(std::memory_order_relaxed) & state_flag_direct_mapping) != 0) {
        m_.flags.fetch_and(~state_flag_direct_mapping, std::memory_order_relaxed);
    }
    ~direct_mapping_off() {
        if (was_on_) m_.flags.fetch_or(state_flag_direct_mapping, std::memory_order_relaxed);
    }
    direct_mapping_off(const direct_mapping_off&) = delete;
    direct_mapping_off& operator=(const direct_mapping_off&) = delete;

private:
    malloc_state& m_;
    bool was_on_;
};

// Lowers the least address to `base` if it lies below it (or none is set).
inline void lower_least_address(malloc_state& m, char* base) noexcept {
    if (m.least_address == nullptr || base < m.least_address) {
        m.least_address = base;
        g_least_address.store(base, std::memory_order_relaxed);
    }
}

// Raises the heap's end to `end` if it lies above it.
inline void raise_heap_end(char* end) noexcept {
    if (end > g_heap_end.load(std::memory_order_relaxed)) g_heap_end.store(end, std::memory_order_relaxed);
}

// Whether a block at chunk p may be one of the heap's: at or above the least
// address and below the end of the highest region. Outside that span lie the
// stack, program data and other libraries' memory, whatever they hold.
inline bool within_heap_span(const chunk* p) noexcept {
    const char* const c = reinterpret_cast<const char*>(p);
    return c >= g_least_address.load(std::memory_order_relaxed) &&
           c < g_heap_end.load(std::memory_order_relaxed);
}

// --- footprint --------------------------------------------------------------

inline void add_footprint(malloc_state& m, std::size_t bytes) noexcept {
    const std::size_t now = m.footprint.load(std::memory_order_relaxed) + bytes;
    m.footprint.store(now, std::memory_order_relaxed);
    if (now > m.max_footprint) m.max_footprint = now;
}
inline void sub_footprint(malloc_state& m, std::size_t bytes) noexcept {
    m.footprint.store(m.footprint.load(std::memory_order_relaxed) - bytes, std::memory_order_relaxed);
}

// --- the allocated-bytes counter (changed under the state lock only) --------

inline void count_allocated(std::size_t bytes) noexcept {
    g_allocated_bytes.store(g_allocated_bytes.load(std::memory_order_relaxed) + bytes,
                            std::memory_order_relaxed);
}
inline void count_released(std::size_t bytes) noexcept {
    g_allocated_bytes.store(g_allocated_bytes.load(std::memory_order_relaxed) - bytes,
                            std::memory_order_relaxed);
}

// Usable bytes of a block: its chunk minus the head word, or minus both
// words for a directly mapped chunk.
inline std::size_t usable_size(chunk* p) noexcept {
    return size_of(p) - (is_direct(p) ? direct_chunk_overhead : chunk_overhead);
}

}  // namespace tarvik::container::detail

#endif
