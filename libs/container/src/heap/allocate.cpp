// Allocation: the small path (exact or next-size bin, then a split of a
// larger bin or the smallest tree chunk into the designated victim), the
// large path (best fit in the trees), the designated victim, the top chunk,
// and finally system memory. Also aligned allocation on top of it, and the
// exported heap_malloc, kept in this file so that the core inlines into it.
#include <tarvik/container/heap/allocation.hpp>

#include <cstdint>

#include "bins.hpp"
#include "core.hpp"
#include "state_lock.hpp"
#include "thread_cache.hpp"

namespace tarvik::container::detail {

namespace {

enum class remainder_goes { to_victim, to_bin };

// Takes tree chunk v for chunk size nb. A surplus below a minimum chunk goes
// with it; a larger one is split off as a free chunk.
void* take_tree_chunk(malloc_state& m, tree_chunk* v, std::size_t nb, std::size_t rsize,
                      remainder_goes where) noexcept {
    if (!ok_address(m, v)) heap_corrupted(check_free_list, v);
    chunk* p = as_chunk(v);
    unlink_large(m, v);
    if (rsize < min_chunk_size) {
        set_in_use_and_prev(p, rsize + nb);
    } else {
        chunk* r = chunk_at(p, nb);
        set_size_in_use_and_prev(p, nb);
        set_free_with_prev_in_use(r, rsize);
        if (where == remainder_goes::to_victim) {
            replace_dv(m, r, rsize);
        } else {
            insert_chunk(m, r, rsize);
        }
    }
    return payload_of(p);
}

// Smallest tree chunk for a small request that no small bin serves. The
// remainder becomes the designated victim. Kept out of line (as the large
// path below) so the bin and victim paths stay compact where they inline.
[[gnu::noinline]] void* allocate_small_from_tree(malloc_state& m, std::size_t nb) noexcept {
    const unsigned i = lowest_index(m.tree_map);
    tree_chunk* v = m.tree_roots[i];
    tree_chunk* t = v;
    std::size_t rsize = size_of(as_chunk(t)) - nb;
    while ((t = leftmost_child(t)) != nullptr) {
        const std::size_t trem = size_of(as_chunk(t)) - nb;
        const bool better = trem < rsize;
        rsize = better ? trem : rsize;
        v = better ? t : v;
    }
    return take_tree_chunk(m, v, nb, rsize, remainder_goes::to_victim);
}

// Best fit in the trees for a large chunk size nb, unless the designated
// victim fits better. The remainder goes to a bin.
[[gnu::noinline]] void* allocate_large_from_tree(malloc_state& m, std::size_t nb) noexcept {
    tree_chunk* v = nullptr;
    std::size_t rsize = std::size_t{0} - nb;  // surplus of the best candidate so far
    const unsigned idx = tree_index(nb);
    tree_chunk* t = m.tree_roots[idx];
    if (t != nullptr) {
        // Walk down along nb's bits, remembering the last right subtree not taken.
        std::size_t key = nb << tree_shift(idx);
        tree_chunk* rst = nullptr;
        for (;;) {
            const std::size_t trem = size_of(as_chunk(t)) - nb;
            const bool better = trem < rsize;
            rsize = better ? trem : rsize;
            v = better ? t : v;
            if (rsize == 0) {
                t = nullptr;  // exact fit: nothing can beat it
                break;
            }
            tree_chunk* rt = t->child[1];
            t = t->child[(key >> (size_bits - 1)) & 1];
            rst = ((rt != nullptr) & (rt != t)) ? rt : rst;
            if (t == nullptr) {
                t = rst;  // every size in it is larger than nb
                break;
            }
            key <<= 1;
        }
    }
    if (t == nullptr && v == nullptr) {
        const bin_map above = bits_above(index_bit(idx)) & m.tree_map;
        if (above != 0) t = m.tree_roots[lowest_index(above)];
    }
    while (t != nullptr) {  // least size along the leftmost path
        const std::size_t trem = size_of(as_chunk(t)) - nb;
        const bool better = trem < rsize;
        rsize = better ? trem : rsize;
        v = better ? t : v;
        t = leftmost_child(t);
    }
    if (v == nullptr || rsize >= m.dv_size - nb) return nullptr;
    return take_tree_chunk(m, v, nb, rsize, remainder_goes::to_bin);
}

// The allocation core, inlined into allocate() and heap_malloc().
[[gnu::always_inline]] inline void* allocate_inline(malloc_state& m, std::size_t bytes) noexcept {
    std::size_t nb;
    if (bytes <= max_small_request) {
        nb = chunk_size_for(bytes);
        unsigned idx = small_index(nb);
        const bin_map bits = m.small_map >> idx;
        if ((bits & 3u) != 0) {
            // Exact bin, else the next one (8 bytes more, returned whole).
            idx += ~bits & 1u;
            chunk* b = small_bin(m, idx);
            chunk* p = b->fd;
            unlink_first_small(m, b, p, idx);
            set_in_use_and_prev(p, small_index_size(idx));
            return payload_of(p);
        }
        if (nb > m.dv_size) {
            if (bits != 0) {
                // Split the front chunk of the lowest larger bin; the rest
                // becomes the designated victim.
                const bin_map above = m.small_map & bits_above(index_bit(idx));
                const unsigned i = lowest_index(above);
                chunk* b = small_bin(m, i);
                chunk* p = b->fd;
                unlink_first_small(m, b, p, i);
                const std::size_t rsize = small_index_size(i) - nb;
                if (rsize < min_chunk_size) {
                    // Only with 16-byte alignment: bins two apart differ by 16.
                    set_in_use_and_prev(p, small_index_size(i));
                } else {
                    set_size_in_use_and_prev(p, nb);
                    chunk* r = chunk_at(p, nb);
                    set_free_with_prev_in_use(r, rsize);
                    replace_dv(m, r, rsize);
                }
                return payload_of(p);
            }
            if (m.tree_map != 0) return allocate_small_from_tree(m, nb);
        }
    } else if (bytes >= max_request) {
        nb = ~std::size_t{0};  // no chunk is that large: fails below
    } else {
        nb = chunk_size_for(bytes);
        if (m.tree_map != 0) {
            if (void* mem = allocate_large_from_tree(m, nb)) return mem;
        }
    }

    if (nb <= m.dv_size) {
        chunk* p = m.dv;
        const std::size_t rsize = m.dv_size - nb;
        if (rsize >= min_chunk_size) {
            chunk* r = m.dv = chunk_at(p, nb);
            m.dv_size = rsize;
            set_free_with_prev_in_use(r, rsize);
            set_size_in_use_and_prev(p, nb);
        } else {
            const std::size_t whole = m.dv_size;
            m.dv_size = 0;
            m.dv = nullptr;
            set_in_use_and_prev(p, whole);
        }
        return payload_of(p);
    }
    if (nb < m.top_size) return split_top(m, nb);
    return system_allocate(m, nb);
}

}  // namespace

void* allocate(malloc_state& m, std::size_t bytes) noexcept { return allocate_inline(m, bytes); }

void* allocate_aligned(malloc_state& m, std::size_t alignment, std::size_t bytes) noexcept {
    const std::size_t nb = chunk_size_for(bytes);
    // Room for nb, a whole alignment and a leading piece of at least a
    // minimum chunk.
    void* mem = allocate(m, nb + alignment + min_chunk_size - chunk_overhead);
    if (mem == nullptr) return nullptr;
    chunk* p = chunk_of(mem);
    if ((reinterpret_cast<std::uintptr_t>(mem) & (alignment - 1)) != 0) {
        // The first aligned address whose chunk leaves a leading piece of at
        // least a minimum chunk; one alignment further when too close.
        char* aligned = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(mem) + alignment - 1) &
                                                ~(std::uintptr_t{alignment} - 1));
        char* br = aligned - payload_offset;
        if (static_cast<std::size_t>(br - raw(p)) < min_chunk_size) br += alignment;
        chunk* newp = reinterpret_cast<chunk*>(br);
        const std::size_t lead = static_cast<std::size_t>(br - raw(p));
        const std::size_t newsize = size_of(p) - lead;
        if (is_direct(p)) {
            newp->prev_foot = p->prev_foot + lead;
            newp->head = newsize;
        } else {
            set_in_use(newp, newsize);
            set_in_use(p, lead);
            dispose_chunk(m, p, lead);
        }
        p = newp;
    }
    if (!is_direct(p)) {
        const std::size_t size = size_of(p);
        if (size > nb + min_chunk_size) {
            const std::size_t rsize = size - nb;
            chunk* r = chunk_at(p, nb);
            set_in_use(p, nb);
            set_in_use(r, rsize);
            dispose_chunk(m, r, rsize);
        }
    }
    return payload_of(p);
}

}  // namespace tarvik::container::detail

namespace tarvik::container {

namespace {

// heap_malloc without a cache of the calling thread: the core, unless the
// process has just become multi-threaded (the cache is set up on the way).
// Out of line, so that the cached path saves no registers.
[[gnu::noinline]] void* allocate_without_cache(std::size_t bytes) noexcept {
    using detail::g_state;
    detail::ensure_parameters();
    if (detail::front_end_engaged()) return detail::cache_miss_allocate(bytes);
    detail::state_lock hold(g_state);
    void* mem = detail::allocate_inline(g_state, bytes);
    if (mem == nullptr) [[unlikely]] {
        mem = detail::allocate(g_state, bytes);  // the command's second try
        if (mem == nullptr) return nullptr;
    }
    detail::count_allocated(detail::size_of(detail::chunk_of(mem)));
    return mem;
}

}  // namespace

// The allocation command with only command_new and equal sizes, written out
// so the most frequent call takes the shortest path: the core runs inline,
// and its second try (which only a failed first try reaches) out of line.
//
// Once the process has had a second thread, small requests are served from
// the calling thread's cache first (see thread_cache.hpp).
void* heap_malloc(std::size_t bytes) noexcept {
    if (detail::thread_cache* c = detail::fast_path_cache()) {
        if (bytes <= detail::cache_max_request) {
            if (void* mem = detail::cache_take(c, bytes)) return mem;
        }
        return detail::cache_miss_allocate(bytes);
    }
    return allocate_without_cache(bytes);
}

}  // namespace tarvik::container
