// Batch allocation and freeing: many blocks carved from few chunks in one
// locked pass, handed over as a chain linked through the blocks' first word.
#include <tarvik/container/heap/commands.hpp>

#include "bins.hpp"
#include "core.hpp"
#include "state_lock.hpp"

namespace tarvik::container {

using detail::g_state;

namespace {

// Bytes of elements carved from one chunk by default: a page's worth keeps
// neighbours together without asking for large chunks.
constexpr std::size_t default_group_bytes = 4096;

void*& link_of(void* node) noexcept { return *static_cast<void**>(node); }

// Frees the `count` nodes that follow the word `*entry_link` (the chain's
// last node at entry), undoing a batch that ran out of memory.
void free_appended(void* entry_link_word, std::size_t count) noexcept {
    void* node = *static_cast<void**>(entry_link_word);
    for (; count != 0 && node != nullptr; --count) {
        void* next = link_of(node);
        detail::count_released(detail::size_of(detail::chunk_of(node)));
        detail::free_block(g_state, node);
        node = next;
    }
}

// Marks piece p (size s) of a carved chunk as a block in use.
void mark_piece(detail::chunk* p, std::size_t s, std::size_t prev_bit) noexcept {
    p->head = s | detail::in_use_bit | prev_bit;
}

}  // namespace

int heap_multialloc_nodes(std::size_t count, std::size_t element_size, std::size_t contiguity,
                          memchain* chain) noexcept {
    detail::ensure_parameters();
    if (element_size == 0 || chain == nullptr) return 0;
    const std::size_t e = detail::chunk_size_for_any(element_size);
    const bool fixed = contiguity != multialloc_default_contiguous && contiguity != multialloc_all_contiguous;
    // Every element is carved and written, so a batch larger than the
    // address space would run until the system refuses: it fails at once.
    std::size_t product = 0;
    if (__builtin_mul_overflow(count, e, &product) || product >= detail::max_request) return 0;
    // Then contiguity × e, at most count × e, cannot overflow either.
    if (fixed && count < contiguity) return 0;
    std::size_t per_chunk = contiguity;
    if (contiguity == multialloc_default_contiguous) {
        per_chunk = default_group_bytes / e;
        if (per_chunk == 0) per_chunk = 1;
    } else if (contiguity == multialloc_all_contiguous) {
        per_chunk = count;
    }

    detail::state_lock hold(g_state);
    detail::direct_mapping_off no_direct(g_state);
    void* const entry_link = chain->last_node;
    const std::size_t entry_count = chain->node_count;
    for (std::size_t left = count; left != 0;) {
        const std::size_t k = left < per_chunk ? left : per_chunk;
        void* mem = detail::allocate(g_state, k * e - detail::chunk_overhead);
        if (mem == nullptr) {
            free_appended(entry_link, chain->node_count - entry_count);
            return 0;
        }
        detail::chunk* p = detail::chunk_of(mem);
        const std::size_t total = detail::size_of(p);
        detail::count_allocated(total);
        std::size_t prev_bit = p->head & detail::prev_in_use_bit;
        for (std::size_t j = 0; j < k; ++j) {
            const std::size_t s = j + 1 < k ? e : total - (k - 1) * e;
            mark_piece(p, s, prev_bit);
            prev_bit = detail::prev_in_use_bit;
            void* node = detail::payload_of(p);
            link_of(chain->last_node) = node;
            link_of(node) = nullptr;
            ++chain->node_count;
            chain->last_node = node;
            p = detail::chunk_at(p, s);
        }
        left -= k;
    }
    return 1;
}

int heap_multialloc_arrays(std::size_t count, const std::size_t* element_counts, std::size_t element_size,
                           std::size_t contiguity, memchain* chain) noexcept {
    detail::ensure_parameters();
    if (element_size == 0 || chain == nullptr || (count != 0 && element_counts == nullptr)) return 0;
    const std::size_t max_count = detail::max_request / element_size;
    std::size_t budget;
    if (contiguity == multialloc_default_contiguous) {
        budget = default_group_bytes;
    } else if (contiguity == multialloc_all_contiguous) {
        budget = detail::max_request + detail::chunk_overhead;
    } else {
        if (contiguity > max_count) return 0;
        budget = contiguity * element_size;
    }
    // All arrays together must fit the address space, or nothing is done.
    std::size_t whole = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (element_counts[i] > max_count) return 0;
        const std::size_t cs = detail::chunk_size_for(element_counts[i] * element_size);
        if (__builtin_add_overflow(whole, cs, &whole) || whole >= detail::max_request) return 0;
    }

    detail::state_lock hold(g_state);
    detail::direct_mapping_off no_direct(g_state);
    void* const entry_link = chain->last_node;
    const std::size_t entry_count = chain->node_count;
    auto fail = [&]() noexcept {
        free_appended(entry_link, chain->node_count - entry_count);
        return 0;
    };
    for (std::size_t i = 0; i < count;) {
        // Group consecutive arrays while the budget has room for them.
        std::size_t total = 0;
        std::size_t end = i;
        do {
            if (element_counts[end] > max_count) return fail();
            const std::size_t cs = detail::chunk_size_for(element_counts[end] * element_size);
            // Once the group is over budget (a first array larger than the
            // budget) nothing more joins it.
            if (end > i &&
                (budget < total + detail::chunk_overhead || budget - total - detail::chunk_overhead < cs)) {
                break;
            }
            total += cs;
            ++end;
        } while (end < count);

        void* mem = detail::allocate(g_state, total - detail::chunk_overhead);
        if (mem == nullptr) return fail();
        detail::chunk* p = detail::chunk_of(mem);
        const std::size_t got = detail::size_of(p);
        detail::count_allocated(got);
        void* const after = link_of(chain->last_node);  // normally null
        std::size_t prev_bit = p->head & detail::prev_in_use_bit;
        std::size_t carved = 0;
        for (std::size_t j = i; j < end; ++j) {
            const std::size_t s =
                j + 1 < end ? detail::chunk_size_for(element_counts[j] * element_size) : got - carved;
            mark_piece(p, s, prev_bit);
            prev_bit = detail::prev_in_use_bit;
            void* node = detail::payload_of(p);
            link_of(chain->last_node) = node;
            ++chain->node_count;
            chain->last_node = node;
            carved += s;
            p = detail::chunk_at(p, s);
        }
        link_of(chain->last_node) = after;
        i = end;
    }
    return 1;
}

void heap_multidealloc(memchain* chain) noexcept {
    if (chain == nullptr) return;
    detail::state_lock hold(g_state);
    for (void* node = chain->first_node; node != nullptr;) {
        // Nodes carved from one chunk follow each other in the chain: a run
        // of neighbours becomes one block before it is freed, so it merges
        // once instead of once per node. Each node is checked as a free
        // would check it.
        detail::chunk* p = detail::chunk_of(node);
        if (!detail::ok_address(g_state, p)) detail::heap_corrupted(detail::check_invalid_pointer, node);
        if (!detail::is_in_use(p)) detail::heap_corrupted(detail::check_double_free, node);
        std::size_t run = detail::size_of(p);
        detail::count_released(run);
        void* next = link_of(node);
        if (!detail::is_direct(p)) {
            while (next != nullptr && detail::chunk_of(next) == detail::chunk_at(p, run)) {
                detail::chunk* q = detail::chunk_of(next);
                if (!detail::is_this_in_use(q) || !detail::is_prev_in_use(q))
                    detail::heap_corrupted(detail::check_double_free, next);
                const std::size_t s = detail::size_of(q);
                detail::count_released(s);
                run += s;
                next = link_of(next);
            }
            p->head = run | (p->head & detail::prev_in_use_bit) | detail::in_use_bit;
        }
        detail::free_block(g_state, node);
        node = next;
    }
}

}  // namespace tarvik::container
