// Freeing: a freed chunk merges at once with a free neighbour on either side
// (the designated victim and the top chunk included), so two free chunks are
// never adjacent and no separate consolidation pass exists. The exported
// heap_free lives here so that the whole path inlines into it.
#include <tarvik/container/heap/allocation.hpp>

#include "bins.hpp"
#include "core.hpp"
#include "state_lock.hpp"
#include "thread_cache.hpp"

namespace tarvik::container::detail {

namespace {

enum class merge_mode { free, dispose };

// The merging shared by freeing and disposing of a chunk p of size psize.
template <merge_mode mode>
[[gnu::always_inline]] inline void merge_and_bin(malloc_state& m, chunk* p, std::size_t psize) noexcept {
    chunk* next = chunk_at(p, psize);
    if (!is_prev_in_use(p)) {
        const std::size_t prevsize = p->prev_foot;
        if (is_direct(p)) {
            release_direct(m, p);
            return;
        }
        chunk* prev = chunk_before(p, prevsize);
        if (!ok_address(m, prev)) heap_corrupted(check_double_free, payload_of(p));
        psize += prevsize;
        p = prev;
        if (p != m.dv) {
            unlink_chunk(m, p, prevsize);
        } else if ((next->head & in_use_bits) == in_use_bits) {
            // Merged into the designated victim, whose neighbour is in use.
            m.dv_size = psize;
            set_free_before(p, psize, next);
            return;
        }
    }
    if (!(raw(p) < raw(next) && is_prev_in_use(next))) heap_corrupted(check_double_free, payload_of(p));
    if (!is_this_in_use(next)) {
        if (next == m.top) {
            const std::size_t tsize = m.top_size += psize;
            m.top = p;
            p->head = tsize | prev_in_use_bit;
            if (p == m.dv) {
                m.dv = nullptr;
                m.dv_size = 0;
            }
            if constexpr (mode == merge_mode::free) {
                if (tsize > m.trim_check) trim(m, 0);
            }
            return;
        }
        if (next == m.dv) {
            const std::size_t dsize = m.dv_size += psize;
            m.dv = p;
            set_free_with_prev_in_use(p, dsize);
            return;
        }
        const std::size_t nsize = size_of(next);
        psize += nsize;
        unlink_chunk(m, next, nsize);
        set_free_with_prev_in_use(p, psize);
        if (p == m.dv) {
            m.dv_size = psize;
            return;
        }
    } else {
        set_free_before(p, psize, next);
    }

    if (is_small(psize)) {
        insert_small(m, p, psize);
    } else {
        insert_large(m, as_tree(p), psize);
        if constexpr (mode == merge_mode::free) {
            if (--m.release_checks == 0) release_unused_segments(m);
        }
    }
}

// Whether chunk p of size s lies wholly inside one of the heap's segments.
// There are few segments (regions the system places back to back join
// one), so the walk is short.
bool inside_a_segment(const malloc_state& m, const chunk* p, std::size_t s) noexcept {
    const char* const c = reinterpret_cast<const char*>(p);
    for (const segment* sp = &m.first_segment; sp != nullptr; sp = sp->next) {
        if (c >= sp->base && c < sp->base + sp->size)
            return s <= static_cast<std::size_t>(sp->base + sp->size - c);
    }
    return false;
}

// Frees chunk p whose head word is `head`, after the checks every free makes.
[[gnu::always_inline]] inline void free_chunk(malloc_state& m, chunk* p, std::size_t head) noexcept {
    // Before the first region there is no block at all, and no span to hold
    // a pointer against: whatever lies around a foreign pointer must not
    // decide whether its free passes. Outside the span (the stack, program
    // data) nothing is read at all.
    if (m.least_address == nullptr || !within_heap_span(p))
        heap_corrupted(check_invalid_pointer, payload_of(p));
    if ((head & in_use_bits) == prev_in_use_bit) heap_corrupted(check_double_free, payload_of(p));
    // A chunk of a segment must lie inside one; a directly mapped chunk is
    // checked against its region when it is released.
    if ((head & in_use_bits) != 0 && !inside_a_segment(m, p, head & ~flag_bits))
        heap_corrupted(check_invalid_pointer, payload_of(p));
    merge_and_bin<merge_mode::free>(m, p, head & ~flag_bits);
}

}  // namespace

void free_block(malloc_state& m, void* mem) noexcept {
    if (mem == nullptr) return;
    chunk* p = chunk_of(mem);
    free_chunk(m, p, p->head);
}

void dispose_chunk(malloc_state& m, chunk* p, std::size_t s) noexcept {
    merge_and_bin<merge_mode::dispose>(m, p, s);
}

}  // namespace tarvik::container::detail

namespace tarvik::container {

namespace {

// heap_free without a cache of the calling thread: the core, unless the
// process has become multi-threaded. Out of line, so that the cached path
// saves no registers.
[[gnu::noinline]] void free_without_cache(void* block) noexcept {
    using detail::g_state;
    if (detail::front_end_engaged()) {
        if (block != nullptr) detail::cache_free(block);
        return;
    }
    detail::state_lock hold(g_state);
    if (block == nullptr) return;
    detail::chunk* p = detail::chunk_of(block);
    const std::size_t head = p->head;  // read once: for the counter and the checks
    detail::count_released(head & ~detail::flag_bits);
    detail::free_chunk(g_state, p, head);
}

}  // namespace

void heap_free(void* block) noexcept {
    if (detail::thread_cache* c = detail::fast_path_cache()) {
        if (block != nullptr && !detail::cache_put(c, block)) detail::cache_free(block);
        return;
    }
    free_without_cache(block);
}

}  // namespace tarvik::container
