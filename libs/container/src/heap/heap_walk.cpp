/*
 * Checks the whole heap against the chunk model and returns a report of what it found. Each
 * segment is walked chunk by chunk, checking tiling, head bits, footers, the top chunk and the
 * fenceposts, and every free chunk other than the designated victim is noted. Next, every small
 * bin and tree bin is walked and each chunk it holds is collected. The two address lists are
 * sorted and compared, and the footprint is checked last. Every check returns false through fail,
 * which records only the first problem, so the walk stops at the first broken invariant.
 */
#include "heap_walk.hpp"

#include <algorithm>
#include <sstream>
#include <vector>

#include "bins.hpp"
#include "core.hpp"
#include "state_lock.hpp"

namespace tarvik::container::detail {

namespace {

struct walker {
    malloc_state& m;
    heap_walk_report report;
    // Both lists are filled in address-free order and compared only after sorting in run.
    std::vector<const chunk*> free_in_segments;  // free chunks other than dv and top
    std::vector<const chunk*> in_bins;

    // Keeps only the first message, so later checks cannot overwrite it; it returns false so that
    // each check can end with a single return fail(...).
    bool fail(const std::string& what, const void* where = nullptr) {
        if (report.problem.empty()) {
            std::ostringstream text;
            text << what;
            if (where != nullptr) text << " at " << where;
            report.problem = text.str();
        }
        return false;
    }

    // The ranges are half-open, so the byte at base + size belongs to no segment.
    bool in_some_segment(const void* p) {
        for (segment* sp = &m.first_segment; sp != nullptr; sp = sp->next) {
            if (static_cast<const char*>(p) >= sp->base && static_cast<const char*>(p) < sp->base + sp->size)
                return true;
        }
        return false;
    }

    // Only the first segment (holds_top) ends in the top chunk; every older one ends in fenceposts
    // behind its own record chunk.
    bool walk_segment(segment* sp, bool holds_top) {
        char* end = sp->base + sp->size;
        if (sp->base < m.least_address) return fail("segment below the least address", sp->base);
        if (sp->flags != segment_from_system) return fail("segment flags", sp->base);
        // This places the first chunk so that its payload is aligned. For example, with 16-byte
        // alignment and a base ending in 8, base + 16 also ends in 8, so the offset is 8, the
        // chunk starts at base + 8 and its payload at base + 24.
        chunk* q = reinterpret_cast<chunk*>(sp->base + align_offset(sp->base + payload_offset));
        // The first chunk has no predecessor, so its bit 0 must be set.
        bool prev_in_use = true;
        chunk* prev = nullptr;
        for (;;) {
            if (raw(q) >= end) return fail("chunks run past the segment's end", q);
            if (!is_aligned(payload_of(q))) return fail("misaligned chunk", q);
            ++report.chunks;
            if (q == m.top) {
                if (!holds_top) return fail("top chunk outside the first segment", q);
                if (!prev_in_use) return fail("free chunk before top", q);
                // The top chunk plus the reserve must reach the segment's end exactly.
                if (raw(q) + m.top_size + top_reserve != end)
                    return fail("top does not end at the reserve", q);
                return true;
            }
            if (q->head == fencepost_head) {
                if (holds_top) return fail("fencepost in the top segment", q);
                if (prev == nullptr || size_of(prev) != record_chunk_size || !is_this_in_use(prev)) {
                    return fail("fenceposts not behind a record chunk", q);
                }
                // The segment record lives in the payload of the in-use chunk just before the
                // fenceposts.
                if (static_cast<void*>(sp) != payload_of(prev))
                    return fail("segment record not at its end", prev);
                // This starts at the head word, because a prev_foot word behind an in-use chunk is
                // part of that chunk's payload; every word from there to the end must hold
                // fencepost_head.
                for (char* h = reinterpret_cast<char*>(&q->head); h + word_size <= end; h += word_size) {
                    if (*reinterpret_cast<std::size_t*>(h) != fencepost_head)
                        return fail("broken fencepost", h);
                }
                return true;
            }
            const std::size_t s = size_of(q);
            if (s < min_chunk_size || s % chunk_alignment != 0) return fail("bad chunk size", q);
            // Bit 0 of a chunk must match whether the chunk walked just before it is in use.
            if (is_prev_in_use(q) != prev_in_use) return fail("bit 0 disagrees with the previous chunk", q);
            if (q->head & flag4_bit) return fail("stray flag bit", q);
            chunk* next = chunk_at(q, s);
            if (raw(next) > end) return fail("chunk crosses the segment's end", q);
            if (!is_this_in_use(q)) {
                if (!prev_in_use) return fail("two adjacent free chunks", q);
                if (next->prev_foot != s) return fail("footer differs from head", q);
                // The designated victim is never in a bin, so it is left out of the comparison
                // list.
                if (q != m.dv) free_in_segments.push_back(q);
            } else if (!(s == record_chunk_size && next->head == fencepost_head)) {
                report.in_use_bytes += s;  // a block, not a segment's record chunk
            }
            prev_in_use = is_this_in_use(q);
            prev = q;
            q = next;
        }
    }

    // A root is checked at depth 0 with the bin's marker as its parent; children are checked
    // recursively one level deeper.
    bool check_tree(tree_chunk* t, unsigned i, unsigned depth, tree_chunk* parent) {
        const std::size_t s = size_of(as_chunk(t));
        if (!ok_address(m, t) || !in_some_segment(t)) return fail("tree chunk outside the heap", t);
        if (t->index != i) return fail("tree chunk with a wrong index", t);
        if (tree_index(s) != i) return fail("tree chunk in the wrong bin", t);
        if (t->parent != parent) return fail("tree parent link", t);
        if (depth > 0) {
            // The bit that chose this node's side at its parent's level.
            const std::size_t key = s << tree_shift(i);
            // The key bits are consumed from the top down: at depth 1 the side is the key's top
            // bit, at depth 2 the next bit, and so on.
            const unsigned side = static_cast<unsigned>((key << (depth - 1)) >> (size_bits - 1));
            if (parent->child[side] != t) return fail("tree node on the wrong side", t);
        }
        // The ring of equal sizes.
        tree_chunk* u = t;
        do {
            if (size_of(as_chunk(u)) != s) return fail("ring member of another size", u);
            if (is_this_in_use(as_chunk(u))) return fail("chunk in use in a tree bin", u);
            if (u->fd->bk != u || u->bk->fd != u) return fail("broken ring links", u);
            // Only the node itself carries tree links; every other member of its ring must have
            // them all null.
            if (u != t && (u->parent != nullptr || u->child[0] || u->child[1]))
                return fail("ring member in the tree", u);
            if (u->index != i) return fail("ring member with a wrong index", u);
            in_bins.push_back(as_chunk(u));
            u = u->fd;
        } while (u != t);
        // A chain of child links deeper than the word's bits fails here instead of recursing
        // further.
        if (depth >= size_bits) return fail("tree deeper than the size bits", t);
        for (int side = 0; side < 2; ++side) {
            if (t->child[side] != nullptr && !check_tree(t->child[side], i, depth + 1, t)) return false;
        }
        return true;
    }

    bool check_bins() {
        for (unsigned i = 0; i < small_bin_count; ++i) {
            chunk* bin = small_bin(m, i);
            const bool marked = (m.small_map & index_bit(i)) != 0;
            // An empty bin's links may be stale: its map bit alone says it is empty.
            if (!marked) continue;
            if (bin->fd == bin) return fail("small-bin map bit set on an empty bin");
            // By the layout's rule, bins 0 and 1 would hold 0- and 8-byte chunks, which no chunk
            // can be.
            if (i < 2) return fail("small bin 0 or 1 in use");
            std::size_t n = 0;
            for (chunk* p = bin->fd; p != bin; p = p->fd) {
                if (!in_some_segment(p)) return fail("small-bin chunk outside the heap", p);
                if (size_of(p) != small_index_size(i)) return fail("small-bin chunk of a wrong size", p);
                if (is_this_in_use(p)) return fail("chunk in use in a small bin", p);
                if (p->fd->bk != p || p->bk->fd != p) return fail("broken small-bin links", p);
                in_bins.push_back(p);
                // A list longer than the footprint could hold at the minimum chunk size means it
                // loops without returning to the bin. For example, a 64 KiB footprint with 32-byte
                // minimum chunks allows 2048 entries.
                if (++n > m.footprint.load() / min_chunk_size) return fail("small bin loops");
            }
        }
        for (unsigned i = 0; i < tree_bin_count; ++i) {
            tree_chunk* root = m.tree_roots[i];
            const bool marked = (m.tree_map & index_bit(i)) != 0;
            if (marked != (root != nullptr)) return fail("tree-bin map bit disagrees with the bin");
            if (root != nullptr && !check_tree(root, i, 0, root_slot_marker(m, i))) return false;
        }
        return true;
    }

    void run() {
        // Before the first region exists, every field must be empty, and the only bytes counted
        // are directly mapped ones.
        if (m.top == nullptr) {
            if (m.top_size != 0 || m.dv != nullptr || m.dv_size != 0 || m.small_map != 0 || m.tree_map != 0) {
                fail("state in use before the first region");
            } else if (m.footprint.load() != m.direct_bytes) {
                fail("footprint before the first region");
            }
            return;
        }
        // The top's head must be exactly its size with bit 0 set, and must not carry the in-use
        // bit.
        if (m.top_size == 0 || m.top->head != (m.top_size | prev_in_use_bit)) {
            fail("top head", m.top);
            return;
        }
        if (chunk_at(m.top, m.top_size)->head != top_reserve) {
            fail("top reserve word", m.top);
            return;
        }
        if ((m.dv == nullptr) != (m.dv_size == 0)) {
            fail("designated victim and its size disagree");
            return;
        }
        if (m.dv != nullptr) {
            if (m.dv == m.top || size_of(m.dv) != m.dv_size || is_this_in_use(m.dv) ||
                !in_some_segment(m.dv) || m.dv_size < min_chunk_size) {
                fail("designated victim", m.dv);
                return;
            }
        }
        std::size_t segments = 0;
        for (segment* sp = &m.first_segment; sp != nullptr; sp = sp->next) {
            ++segments;
            report.segment_bytes += sp->size;
            // The segment count is stored only after every segment has passed.
            if (!walk_segment(sp, sp == &m.first_segment)) return;
        }
        report.segments = segments;
        if (!check_bins()) return;
        std::sort(free_in_segments.begin(), free_in_segments.end());
        std::sort(in_bins.begin(), in_bins.end());
        // Once both lists are sorted, equality means the same chunks with no duplicates; a chunk
        // held by two bins appears twice in in_bins and fails here.
        if (free_in_segments != in_bins) {
            fail("the bins do not hold exactly the free chunks");
            return;
        }
        report.free_chunks = in_bins.size();
        // Direct regions are not segments, so the footprint must equal the bytes of the segments
        // plus the directly mapped bytes.
        if (m.footprint.load() != report.segment_bytes + m.direct_bytes) {
            fail("footprint differs from segments and direct regions");
            return;
        }
        if (m.max_footprint < m.footprint.load()) fail("maximum footprint below the footprint");
    }
};

}  // namespace

// The state lock is held for the whole walk, so no other thread can change the chunks while they
// are read. An empty problem string in the returned report means every check passed.
heap_walk_report walk_heap() {
    ensure_parameters();
    state_lock hold(g_state);
    walker w{g_state, {}, {}, {}};
    w.run();
    return w.report;
}

}  // namespace tarvik::container::detail
