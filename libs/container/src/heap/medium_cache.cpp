// Medium blocks in the per-thread front end: see medium_cache.hpp.
#include "medium_cache.hpp"

#include "failure.hpp"
#include "thread_cache.hpp"

namespace tarvik::container::detail {

void* medium_take(thread_cache* c, std::size_t bytes, std::size_t* rounded) noexcept {
    *rounded = bytes;
    if (!medium_cache_on() || bytes >= max_request) return nullptr;
    const std::size_t nb = chunk_size_for(bytes);
    if (nb <= cache_max_chunk || nb > medium_max_chunk) return nullptr;
    const unsigned k = medium_class_above(nb);
    medium_lists& m = c->medium;
    cached_block* b = m.lists[k];
    if (b == nullptr) {
        // From the core, as large as the class, so that once freed it
        // serves any request of the class.
        *rounded = medium_class_size(k) - chunk_overhead;
        return nullptr;
    }
    m.lists[k] = b->next;
    --m.counts[k];
    // Neighbours freed meanwhile may change the head's lowest bit, never its
    // size; the core changes that bit under its lock, so read it atomically.
    m.bytes -= load_head(chunk_of(b)) & ~flag_bits;
    b->key = 0;
    return b;
}

bool medium_put(thread_cache* c, void* mem, std::size_t head) noexcept {
    const std::size_t s = head & ~flag_bits;
    // In use (neither free nor directly mapped), inside the heap, and large
    // enough for the first medium class, small enough for the last.
    if (!medium_cache_on() || (head & in_use_bit) == 0 || s < medium_class_size(1) || s >= medium_reach_end ||
        !within_heap_span(chunk_of(mem))) {
        return false;
    }
    const unsigned k = medium_class_below(s);
    medium_lists& m = c->medium;
    auto* b = static_cast<cached_block*>(mem);
    if (b->key == cache_key_of(c)) {
        // Seemingly cached already: a second free, unless the caller's data
        // happens to look like the key.
        for (const cached_block* x = m.lists[k]; x != nullptr; x = x->next) {
            if (x == b) heap_corrupted(check_double_free, b);
        }
    }
    const std::size_t budget = g_parameters.medium_cache_bytes;
    if (m.counts[k] >= medium_class_bound || m.bytes > budget || s > budget - m.bytes) return false;
    b->next = m.lists[k];
    b->key = cache_key_of(c);
    m.lists[k] = b;
    ++m.counts[k];
    m.bytes += s;
    return true;
}

void medium_give_back_all(thread_cache* c) noexcept {
    medium_lists& m = c->medium;
    for (unsigned k = 0; k < medium_class_count; ++k) {
        for (cached_block* b = m.lists[k]; b != nullptr;) {
            cached_block* next = b->next;
            count_released(size_of(chunk_of(b)));
            free_block(g_state, b);
            b = next;
        }
        m.lists[k] = nullptr;
        m.counts[k] = 0;
    }
    m.bytes = 0;
}

}  // namespace tarvik::container::detail
