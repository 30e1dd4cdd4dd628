// The allocation command and its shorthands: allocation with a minimum and a
// preferred size, growth in place forward and backward, shrinking in place.
#include <tarvik/container/heap/commands.hpp>

#include "core.hpp"
#include "resize.hpp"
#include "state_lock.hpp"

namespace tarvik::container {

using detail::g_state;

// Shrink commands are handled first, under the lock. Otherwise limit is the least and preferred
// the wanted size, tried in this order: growing in place to preferred, a new block of preferred
// and then of limit, and finally growing in place to limit. The second field is 1 only when reused
// was grown.
command_ret heap_allocation_command(unsigned command, std::size_t object_size, std::size_t limit,
                                    std::size_t preferred, std::size_t* received, void* reused) noexcept {
    detail::ensure_parameters();
    std::size_t unreported = 0;
    // Later steps write *received without checking it, so a null pointer is redirected to a local.
    if (received == nullptr) received = &unreported;
    if ((command & (command_shrink | command_try_shrink)) != 0) {
        if (reused == nullptr) return {nullptr, 0};  // nothing to shrink
        detail::state_lock hold(g_state);
        // Preferred fills the min position and limit the max, in the order heap_shrink passes min
        // and max.
        const bool ok = detail::shrink_in_place(g_state, reused, preferred, limit, received,
                                                (command & command_shrink) != 0);
        return {ok ? reused : nullptr, 0};
    }
    *received = 0;
    // *received is already zero here, so a rejected range reports nothing received.
    if (limit > preferred) return {nullptr, 0};

    constexpr unsigned grow_bits = command_grow_forward | command_grow_backward;
    const bool may_grow = reused != nullptr && (command & grow_bits) != 0;
    detail::state_lock hold(g_state);
    if (may_grow) {
        // Growth that reaches preferred comes before any new block, so the caller keeps its block
        // whenever the full size fits in place.
        if (void* start = detail::grow_both_ways(g_state, reused, limit, preferred, object_size, preferred,
                                                 command, received)) {
            return {start, 1};
        }
    }
    if ((command & command_new) != 0) {
        void* mem = detail::allocate(g_state, preferred);
        // A block of only limit bytes is still accepted when preferred cannot be had.
        if (mem == nullptr) mem = detail::allocate(g_state, limit);
        if (mem == nullptr) return {nullptr, 0};
        detail::chunk* p = detail::chunk_of(mem);
        detail::count_allocated(detail::size_of(p));
        *received = detail::usable_size(p);
        return {mem, 0};
    }
    // Growth that reaches only limit is accepted only once a new block has failed, or when
    // command_new is not set.
    if (may_grow) {
        if (void* start = detail::grow_both_ways(g_state, reused, limit, preferred, object_size, limit,
                                                 command, received)) {
            return {start, 1};
        }
    }
    return {nullptr, 0};
}

void* heap_alloc(std::size_t min, std::size_t preferred, std::size_t* received) noexcept {
    return heap_allocation_command(command_new, 1, min, preferred, received, nullptr).block;
}

int heap_grow(void* block, std::size_t min, std::size_t max, std::size_t* received) noexcept {
    // No block to grow, or no size between them (rejected, as heap_shrink
    // rejects it): the command form's failure for a null block.
    if (block == nullptr || max < min) return 0;
    detail::state_lock hold(g_state);
    detail::chunk* p = detail::chunk_of(block);
    const std::size_t oldsize = detail::size_of(p);
    // Byte counts become chunk sizes. The chunk may end up smaller than before, so the counter
    // below moves by the difference in either direction.
    if (!detail::resize_in_place(g_state, p, detail::chunk_size_for_any(min),
                                 detail::chunk_size_for_any(max))) {
        return 0;
    }
    const std::size_t newsize = detail::size_of(p);
    if (newsize >= oldsize) {
        detail::count_allocated(newsize - oldsize);
    } else {
        detail::count_released(oldsize - newsize);
    }
    if (received != nullptr) *received = detail::usable_size(p);
    return 1;
}

int heap_shrink(void* block, std::size_t min, std::size_t max, std::size_t* received, int commit) noexcept {
    if (block == nullptr) return 0;  // nothing to shrink; *received untouched, as the command form
    std::size_t unreported = 0;
    if (received == nullptr) received = &unreported;
    detail::state_lock hold(g_state);
    return detail::shrink_in_place(g_state, block, min, max, received, commit != 0) ? 1 : 0;
}

}  // namespace tarvik::container
