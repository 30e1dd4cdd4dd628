// System memory: segments (regions managed as one address range each), the
// top chunk at the end of the newest, directly mapped chunks for large
// requests, trimming, and the release of segments that became wholly free.
// Regions are obtained and released whole through the platform layer.
#include <cerrno>
#include <cstdint>

#include "../platform.hpp"
#include "bins.hpp"
#include "core.hpp"
#include "failure.hpp"

namespace tarvik::container::detail {

namespace {

std::size_t granularity_align(std::size_t s) noexcept {
    const std::size_t unit = g_parameters.granularity;
    return (s + (unit - 1)) & ~(unit - 1);
}

chunk* aligned_chunk_at(char* base) noexcept {
    return reinterpret_cast<chunk*>(base + align_offset(base + payload_offset));
}

// Sets the top chunk to (p, psize) after aligning p; the word behind it
// marks the top reserve.
void init_top(malloc_state& m, chunk* p, std::size_t psize) noexcept {
    const std::size_t offset = align_offset(payload_of(p));
    p = chunk_at(p, offset);
    psize -= offset;
    m.top = p;
    m.top_size = psize;
    p->head = psize | prev_in_use_bit;
    chunk_at(p, psize)->head = top_reserve;
    m.trim_check = g_parameters.trim_threshold;
}

void init_bins(malloc_state& m) noexcept {
    for (unsigned i = 0; i < small_bin_count; ++i) {
        chunk* bin = small_bin(m, i);
        bin->fd = bin->bk = bin;
    }
}

bool segment_holds(const segment* sp, const void* address) noexcept {
    const char* a = static_cast<const char*>(address);
    return a >= sp->base && a < sp->base + sp->size;
}

// Whether some segment's record lies inside `ss`.
bool has_segment_link(malloc_state& m, const segment* ss) noexcept {
    for (segment* sp = &m.first_segment; sp != nullptr; sp = sp->next) {
        if (segment_holds(ss, sp)) return true;
    }
    return false;
}

// Releases [address, address + size) if it consists exactly of whole regions
// obtained from the system. Every region is checked before the first one is
// released, so a refused range leaves all of it mapped (the heap keeps
// describing it correctly).
bool release_range(char* address, std::size_t size) noexcept {
    char* a = address;
    for (std::size_t left = size; left != 0;) {
        platform::region_info info{};
        if (platform::query_region(a, &info) != 0 || info.base != a || !info.committed || info.size > left) {
            return false;
        }
        a += info.size;
        left -= info.size;
    }
    a = address;
    for (std::size_t left = size; left != 0;) {
        platform::region_info info{};
        if (platform::query_region(a, &info) != 0 || platform::unmap_region(a) != 0) return false;
        a += info.size;
        left -= info.size;
    }
    return true;
}

void* direct_allocate(malloc_state& m, std::size_t nb) noexcept {
    const std::size_t region_size = granularity_align(nb + direct_request_pad);
    if (region_size <= nb) return nullptr;  // overflow
    void* base = nullptr;
    if (platform::map_region(region_size, true, &base) != 0) return nullptr;
    char* mm = static_cast<char*>(base);
    const std::size_t offset = align_offset(mm + payload_offset);
    const std::size_t psize = region_size - offset - direct_foot;
    chunk* p = reinterpret_cast<chunk*>(mm + offset);
    p->prev_foot = offset;
    p->head = psize;
    chunk_at(p, psize)->head = fencepost_head;
    chunk_at(p, psize + word_size)->head = 0;
    lower_least_address(m, mm);
    raise_heap_end(mm + region_size);
    add_footprint(m, region_size);
    m.direct_bytes += region_size;
    return payload_of(p);
}

// A new region directly below the segment whose old first chunk is at
// `old_base`: the request takes the region's start, the rest merges with
// the old first chunk.
void* prepend_allocate(malloc_state& m, char* new_base, char* old_base, std::size_t nb) noexcept {
    chunk* p = aligned_chunk_at(new_base);
    chunk* oldfirst = aligned_chunk_at(old_base);
    const std::size_t psize = static_cast<std::size_t>(raw(oldfirst) - raw(p));
    chunk* q = chunk_at(p, nb);
    std::size_t qsize = psize - nb;
    set_size_in_use_and_prev(p, nb);
    if (oldfirst == m.top) {
        const std::size_t tsize = m.top_size += qsize;
        m.top = q;
        q->head = tsize | prev_in_use_bit;
    } else if (oldfirst == m.dv) {
        const std::size_t dsize = m.dv_size += qsize;
        m.dv = q;
        set_free_with_prev_in_use(q, dsize);
    } else {
        if (!is_this_in_use(oldfirst)) {
            const std::size_t nsize = size_of(oldfirst);
            unlink_chunk(m, oldfirst, nsize);
            oldfirst = chunk_at(oldfirst, nsize);
            qsize += nsize;
        }
        set_free_before(q, qsize, oldfirst);
        insert_chunk(m, q, qsize);
    }
    return payload_of(p);
}

// A region adjacent to no segment becomes the newest segment. The old top's
// segment keeps its record in an in-use chunk at its end, closed by
// fenceposts; what is left of the old top goes to a bin.
void add_segment(malloc_state& m, char* new_base, std::size_t new_size) noexcept {
    char* old_top = raw(m.top);
    segment* oldsp = segment_holding(m, old_top);
    char* old_end = oldsp->base + oldsp->size;
    char* rawsp = old_end - record_position_back;
    char* asp = rawsp + align_offset(rawsp + payload_offset);
    char* csp = asp < old_top + min_chunk_size ? old_top : asp;
    chunk* sp = reinterpret_cast<chunk*>(csp);
    auto* record = static_cast<segment*>(payload_of(sp));

    set_size_in_use_and_prev(sp, record_chunk_size);
    *record = m.first_segment;

    for (chunk* p = chunk_at(sp, record_chunk_size);;) {
        chunk* nextp = chunk_at(p, word_size);
        p->head = fencepost_head;
        if (reinterpret_cast<char*>(&nextp->head) < old_end) {
            p = nextp;
        } else {
            break;
        }
    }

    if (csp != old_top) {
        chunk* q = reinterpret_cast<chunk*>(old_top);
        const std::size_t psize = static_cast<std::size_t>(csp - old_top);
        set_free_before(q, psize, sp);
        insert_chunk(m, q, psize);
    }

    init_top(m, reinterpret_cast<chunk*>(new_base), new_size - top_reserve);
    m.first_segment = {new_base, new_size, record, segment_from_system};
}

}  // namespace

segment* segment_holding(malloc_state& m, const void* address) noexcept {
    for (segment* sp = &m.first_segment; sp != nullptr; sp = sp->next) {
        if (segment_holds(sp, address)) return sp;
    }
    return nullptr;
}

void* system_allocate(malloc_state& m, std::size_t nb) noexcept {
    if ((m.flags.load(std::memory_order_relaxed) & state_flag_direct_mapping) != 0 &&
        nb >= g_parameters.direct_threshold && m.top_size != 0) {
        if (void* mem = direct_allocate(m, nb)) return mem;
    }

    const std::size_t region_size = granularity_align(nb + region_headroom);
    if (region_size <= nb) return nullptr;  // overflow
    void* base = nullptr;
    if (platform::map_region(region_size, false, &base) != 0) return nullptr;
    char* tbase = static_cast<char*>(base);
    raise_heap_end(tbase + region_size);
    add_footprint(m, region_size);

    if (m.top == nullptr) {
        lower_least_address(m, tbase);
        m.first_segment = {tbase, region_size, nullptr, segment_from_system};
        m.release_checks = max_release_check_rate;
        init_bins(m);
        init_top(m, reinterpret_cast<chunk*>(tbase), region_size - top_reserve);
    } else {
        segment* sp = &m.first_segment;
        while (sp != nullptr && tbase != sp->base + sp->size) sp = sp->next;
        if (sp != nullptr && segment_holds(sp, m.top)) {
            // Appended: the top segment grows upward.
            sp->size += region_size;
            init_top(m, m.top, m.top_size + region_size);
        } else {
            lower_least_address(m, tbase);
            sp = &m.first_segment;
            while (sp != nullptr && sp->base != tbase + region_size) sp = sp->next;
            if (sp != nullptr) {
                // Prepended: a segment grows downward.
                char* old_base = sp->base;
                sp->base = tbase;
                sp->size += region_size;
                return prepend_allocate(m, tbase, old_base, nb);
            }
            add_segment(m, tbase, region_size);
        }
    }

    return nb < m.top_size ? split_top(m, nb) : nullptr;
}

void release_direct(malloc_state& m, chunk* p) noexcept {
    const std::size_t lead = p->prev_foot;
    const std::size_t region_size = size_of(p) + lead + direct_foot;
    // Whatever reads as a directly mapped chunk (both in-use bits clear, as
    // in a zeroed header) must be one: a chunk of at least the minimum size
    // whose region, starting `lead` bytes before it on a page boundary,
    // is one the system gave the heap, exactly as large. An address the
    // system knows nothing of is not a block; a query that merely fails
    // leaves the chunk in place, as a failed release does.
    char* const base = raw(p) - lead;
    platform::region_info info{};
    const bool shaped = size_of(p) >= min_chunk_size && lead < region_size &&
                        (reinterpret_cast<std::uintptr_t>(base) & (g_parameters.page_size - 1)) == 0;
    const int queried = shaped ? platform::query_region(base, &info) : ENOENT;
    if (queried == ENOENT || (queried == 0 && (info.base != base || info.size > region_size)))
        heap_corrupted(check_invalid_pointer, payload_of(p));
    if (queried != 0) return;
    // A program that frees a block this large will likely ask for one again:
    // later ones come from the heap, where freeing them costs no system call.
    const std::size_t size = size_of(p);
    if (g_parameters.rising_direct_threshold != 0 && size > g_parameters.direct_threshold &&
        size <= max_rising_direct_threshold) {
        g_parameters.direct_threshold = size;
        g_parameters.trim_threshold = 2 * size;
    }
    if (release_range(raw(p) - lead, region_size)) {
        sub_footprint(m, region_size);
        m.direct_bytes -= region_size;
    }
}

bool direct_resize_accepts(const malloc_state&, chunk* p, std::size_t nb) noexcept {
    if (nb < min_large_size) return false;
    const std::size_t oldsize = size_of(p);
    return oldsize >= nb + word_size && oldsize - nb <= (g_parameters.granularity << 1);
}

std::size_t release_unused_segments(malloc_state& m) noexcept {
    std::size_t released = 0;
    std::size_t visited = 0;
    segment* pred = &m.first_segment;
    segment* sp = pred->next;
    while (sp != nullptr) {
        char* base = sp->base;
        const std::size_t size = sp->size;
        segment* next = sp->next;
        ++visited;
        if ((sp->flags & segment_from_system) != 0) {
            chunk* p = aligned_chunk_at(base);
            const std::size_t psize = size_of(p);
            if (!is_this_in_use(p) && raw(p) + psize >= base + size - top_reserve) {
                tree_chunk* tp = as_tree(p);
                if (p == m.dv) {
                    m.dv = nullptr;
                    m.dv_size = 0;
                } else {
                    unlink_large(m, tp);
                }
                if (release_range(base, size)) {
                    released += size;
                    sub_footprint(m, size);
                    sp = pred;  // the record went with the segment
                    sp->next = next;
                } else {
                    insert_large(m, tp, psize);
                }
            }
        }
        pred = sp;
        sp = next;
    }
    m.release_checks = visited > max_release_check_rate ? visited : max_release_check_rate;
    return released;
}

bool trim(malloc_state& m, std::size_t pad) noexcept {
    if (pad >= max_request || m.top == nullptr) return false;
    std::size_t released = 0;
    if (m.top_size > pad + top_reserve) {
        // Whole granularity units of the top beyond the pad, keeping at
        // least part of one.
        const std::size_t unit = g_parameters.granularity;
        const std::size_t extra = ((m.top_size - (pad + top_reserve) + (unit - 1)) / unit - 1) * unit;
        segment* sp = segment_holding(m, m.top);
        if (extra != 0 && sp->size >= extra && !has_segment_link(m, sp) &&
            release_range(sp->base + sp->size - extra, extra)) {
            released = extra;
            sp->size -= extra;
            sub_footprint(m, extra);
            init_top(m, m.top, m.top_size - extra);
        }
    }
    released += release_unused_segments(m);
    if (released == 0 && m.top_size > m.trim_check) m.trim_check = ~std::size_t{0};
    return released != 0;
}

}  // namespace tarvik::container::detail
