// Growing and shrinking blocks in place.
#include "resize.hpp"

#include <numeric>

#include <tarvik/container/heap/commands.hpp>

#include "bins.hpp"

namespace tarvik::container::detail {

namespace {

void check_resizable(const malloc_state& m, chunk* p) noexcept {
    chunk* next = next_chunk(p);
    if (!ok_address(m, p)) heap_corrupted(check_invalid_pointer, payload_of(p));
    if (!(is_in_use(p) && raw(p) < raw(next) && is_prev_in_use(next)))
        heap_corrupted(check_double_free, payload_of(p));
}

// How far a backward growth must reach. `lcm` is the least common multiple
// of the object size and the chunk alignment: prepending a multiple of it
// keeps the block aligned and adds whole objects. `needed` is the distance
// from the whole objects already in the block (received rounded down to the
// object size) to the target, rounded up to a multiple of lcm. False when
// the object size is 0 (no object to prepend) or an intermediate value
// overflows. A target that is not a whole number of power-of-two objects is
// a caller's error that ends the process.
struct backward_step {
    std::size_t lcm;
    std::size_t needed;
};
bool backward_growth(const void* block, std::size_t object_size, std::size_t received, std::size_t target,
                     backward_step* out) noexcept {
    if (object_size == 0) return false;
    if (is_power_of_two(object_size) && target % object_size != 0) {
        heap_corrupted(check_backward_target, block);
    }
    const std::size_t whole = received - received % object_size;
    const std::size_t gcd = std::gcd(object_size, chunk_alignment);
    std::size_t lcm = 0;
    if (__builtin_mul_overflow(object_size / gcd, chunk_alignment, &lcm)) return false;
    const std::size_t gap = target - whole;
    std::size_t rounded = 0;
    if (__builtin_add_overflow(gap, lcm - 1, &rounded)) return false;
    out->lcm = lcm;
    out->needed = rounded - rounded % lcm;
    return true;
}

}  // namespace

bool resize_in_place(malloc_state& m, chunk* p, std::size_t nbmin, std::size_t nbmax) noexcept {
    check_resizable(m, p);
    const std::size_t oldsize = size_of(p);
    if (is_direct(p)) return direct_resize_accepts(m, p, nbmax) || direct_resize_accepts(m, p, nbmin);
    chunk* next = chunk_at(p, oldsize);

    if (oldsize >= nbmin) {
        const std::size_t nb = oldsize < nbmax ? oldsize : nbmax;
        const std::size_t rsize = oldsize - nb;
        if (rsize >= min_chunk_size) {
            chunk* r = chunk_at(p, nb);
            set_in_use(p, nb);
            set_in_use(r, rsize);
            dispose_chunk(m, r, rsize);
        }
        return true;
    }
    if (next == m.top) {
        const std::size_t newsize = oldsize + m.top_size;
        if (newsize <= nbmin) return false;
        // Leave at least an alignment's worth of top behind.
        const std::size_t nb = newsize > nbmax ? nbmax : newsize - chunk_alignment;
        chunk* newtop = chunk_at(p, nb);
        set_in_use(p, nb);
        newtop->head = (newsize - nb) | prev_in_use_bit;
        m.top = newtop;
        m.top_size = newsize - nb;
        return true;
    }
    if (next == m.dv) {
        const std::size_t newsize = oldsize + m.dv_size;
        if (newsize < nbmin) return false;
        const std::size_t nb = newsize < nbmax ? newsize : nbmax;
        const std::size_t dsize = newsize - nb;
        if (dsize >= min_chunk_size) {
            chunk* r = chunk_at(p, nb);
            set_in_use(p, nb);
            set_free_before(r, dsize, chunk_at(r, dsize));
            m.dv = r;
            m.dv_size = dsize;
        } else {
            set_in_use(p, newsize);
            m.dv = nullptr;
            m.dv_size = 0;
        }
        return true;
    }
    if (!is_this_in_use(next)) {
        const std::size_t nsize = size_of(next);
        const std::size_t newsize = oldsize + nsize;
        if (newsize < nbmin) return false;
        const std::size_t nb = newsize < nbmax ? newsize : nbmax;
        const std::size_t rsize = newsize - nb;
        unlink_chunk(m, next, nsize);
        if (rsize < min_chunk_size) {
            set_in_use(p, newsize);
        } else {
            chunk* r = chunk_at(p, nb);
            set_in_use(p, nb);
            set_in_use(r, rsize);
            dispose_chunk(m, r, rsize);
        }
        return true;
    }
    return false;
}

bool shrink_in_place(malloc_state& m, void* mem, std::size_t min, std::size_t max, std::size_t* received,
                     bool commit) noexcept {
    chunk* p = chunk_of(mem);
    *received = usable_size(p);
    if (min >= max_request || max >= max_request) return false;
    if (min < min_request) min = min_request;
    if (min > max) return false;
    check_resizable(m, p);
    const std::size_t nb = chunk_size_for(min);
    const std::size_t size = size_of(p);
    if (nb > size || is_direct(p) || size - nb < min_chunk_size) return false;
    if (commit) {
        const std::size_t rsize = size - nb;
        chunk* r = chunk_at(p, nb);
        set_in_use(p, nb);
        set_in_use(r, rsize);
        free_block(m, payload_of(r));
        count_released(rsize);
    }
    *received = nb - chunk_overhead;
    return true;
}

void* grow_both_ways(malloc_state& m, void* mem, std::size_t min, std::size_t max, std::size_t object_size,
                     std::size_t backward_target, unsigned command, std::size_t* received) noexcept {
    chunk* p = chunk_of(mem);
    *received = usable_size(p);
    if (min <= *received) return mem;
    if (!ok_address(m, p)) heap_corrupted(check_invalid_pointer, mem);
    if (!is_in_use(p)) heap_corrupted(check_double_free, mem);
    const std::size_t oldsize = size_of(p);

    if ((command & command_grow_forward) != 0 &&
        resize_in_place(m, p, chunk_size_for_any(min), chunk_size_for_any(max))) {
        *received = usable_size(p);
        count_allocated(size_of(p) - oldsize);
        return mem;
    }

    // A directly mapped block has no neighbour: its previous-size word is
    // its offset in its region, not a chunk.
    if ((command & command_grow_backward) == 0 || is_prev_in_use(p) || is_direct(p)) return nullptr;
    const std::size_t prevsize = p->prev_foot;
    if ((prevsize & prev_in_use_bit) != 0) return nullptr;
    chunk* prev = chunk_before(p, prevsize);
    if (!ok_address(m, prev)) heap_corrupted(check_double_free, mem);

    backward_step step{};
    if (!backward_growth(mem, object_size, *received, backward_target, &step)) return nullptr;
    if (prevsize < step.needed) return nullptr;

    if (prevsize >= step.needed + min_chunk_size) {
        // Take the end of the preceding free chunk.
        const std::size_t left = prevsize - step.needed;
        if (prev == m.dv) {
            m.dv_size = left;
        } else {
            unlink_chunk(m, prev, prevsize);
        }
        chunk* newp = chunk_before(p, step.needed);
        prev->head = left | prev_in_use_bit;
        newp->prev_foot = left;
        newp->head = (oldsize + step.needed) | in_use_bit;
        if (prev != m.dv) insert_chunk(m, prev, left);
        *received = usable_size(newp);
        count_allocated(step.needed);
        return payload_of(newp);
    }
    if (prevsize % step.lcm == 0) {
        // Take the whole preceding chunk.
        if (prev == m.dv) {
            m.dv = nullptr;
            m.dv_size = 0;
        } else {
            unlink_chunk(m, prev, prevsize);
        }
        prev->head = (prevsize + oldsize) | (prev->head & prev_in_use_bit) | in_use_bit;
        set_prev_in_use(chunk_at(prev, prevsize + oldsize));
        *received += prevsize;
        count_allocated(prevsize);
        return payload_of(prev);
    }
    return nullptr;
}

}  // namespace tarvik::container::detail
