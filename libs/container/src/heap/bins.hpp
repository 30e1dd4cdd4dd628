// The bins of free chunks: 32 exact-size small bins and 32 tree bins, each
// tree bin a bitwise trie keyed by chunk size. Every function here runs with
// the state lock held and ends the process when a link it follows is broken.
#ifndef TARVIK_CONTAINER_SRC_HEAP_BINS_HPP
#define TARVIK_CONTAINER_SRC_HEAP_BINS_HPP

#include <bit>
#include <cstddef>

#include "../sync/state.hpp"
#include "failure.hpp"
#include "layout.hpp"

namespace tarvik::container::detail {

// ---------------------------------------------------------------------------
// Addresses and maps.

// Every chunk lies at or above the lowest address the system ever gave us.
inline bool ok_address(const malloc_state& m, const void* p) noexcept {
    return static_cast<const char*>(p) >= m.least_address;
}

inline bool is_small(std::size_t s) noexcept { return (s >> small_bin_shift) < small_bin_count; }
inline unsigned small_index(std::size_t s) noexcept { return static_cast<unsigned>(s >> small_bin_shift); }
inline std::size_t small_index_size(unsigned i) noexcept { return std::size_t{i} << small_bin_shift; }
inline chunk* small_bin(malloc_state& m, unsigned i) noexcept { return &m.small_bins[i]; }

inline bin_map index_bit(unsigned i) noexcept { return bin_map{1} << i; }
// Bits of every bin above the one whose bit is `x`.
inline bin_map bits_above(bin_map x) noexcept { return static_cast<bin_map>((x << 1) | (0u - (x << 1))); }
inline unsigned lowest_index(bin_map x) noexcept { return static_cast<unsigned>(std::countr_zero(x)); }

// Tree bin of a size of min_large_size or more: bins 2k and 2k+1 split the
// sizes [2^(k+8), 2^(k+9)) in halves; everything from 0xC00000 up is bin 31.
inline unsigned tree_index(std::size_t s) noexcept {
    const std::size_t x = s >> tree_bin_shift;
    if (x == 0) return 0;
    if (x > 0xFFFF) return tree_bin_count - 1;
    const unsigned k = static_cast<unsigned>(std::bit_width(x)) - 1;
    return (k << 1) + static_cast<unsigned>((s >> (k + (tree_bin_shift - 1))) & 1);
}
// Shift that brings the first size bit a tree bin's trie branches on to the
// top of the word: sizes in one bin share every bit above it.
inline unsigned tree_shift(unsigned i) noexcept {
    return i == tree_bin_count - 1 ? 0 : (size_bits - 1) - ((i >> 1) + tree_bin_shift - 2);
}
// Smallest size in tree bin i.
inline std::size_t tree_bin_minimum(unsigned i) noexcept {
    return (std::size_t{1} << ((i >> 1) + tree_bin_shift)) |
           (std::size_t{i & 1} << ((i >> 1) + tree_bin_shift - 1));
}
// Both children are read so the choice compiles to a select, not a branch:
// which child a walk takes depends on the sizes in the heap.
inline tree_chunk* leftmost_child(tree_chunk* t) noexcept {
    tree_chunk* const left = t->child[0];
    tree_chunk* const right = t->child[1];
    return left != nullptr ? left : right;
}
// The root's parent word holds the address of its bin's root slot.
inline tree_chunk* root_slot_marker(malloc_state& m, unsigned i) noexcept {
    return reinterpret_cast<tree_chunk*>(&m.tree_roots[i]);
}

// ---------------------------------------------------------------------------
// Small bins: new chunks at the front, allocation from the front.
//
// Whether a bin is empty, or holds one chunk only, depends on the sizes a
// program asks for and is hard to predict; the list operations below
// therefore decide it with selects and masks, and branch only to end the
// process on a broken link.

inline void insert_small(malloc_state& m, chunk* p, std::size_t s) noexcept {
    const unsigned i = small_index(s);
    chunk* b = small_bin(m, i);
    const bool empty = (m.small_map & index_bit(i)) == 0;
    chunk* const front = b->fd;  // stale in an empty bin, and then not used
    if (!empty & !ok_address(m, front)) heap_corrupted(check_free_list, front);
    chunk* f = empty ? b : front;
    m.small_map |= index_bit(i);
    b->fd = p;
    f->bk = p;
    p->fd = f;
    p->bk = b;
}

// Takes p out of its bin. Its neighbours are the same only when both are
// the bin itself (p was the last chunk): the links written then make the
// empty bin point at itself, and its map bit is cleared.
inline void unlink_small(malloc_state& m, chunk* p, std::size_t s) noexcept {
    chunk* f = p->fd;
    chunk* b = p->bk;
    const unsigned i = small_index(s);
    chunk* bin = small_bin(m, i);
    // A neighbour that is the bin has its link in the state, so reading it is
    // harmless; it just does not count.
    if (!((f == bin) | (ok_address(m, f) & (f->bk == p)))) heap_corrupted(check_free_list, p);
    if (!((b == bin) | (ok_address(m, b) & (b->fd == p)))) heap_corrupted(check_free_list, p);
    f->bk = b;
    b->fd = f;
    m.small_map &= ~(index_bit(i) & (bin_map{0} - (f == b)));
}

// Takes p, the front chunk of bin i. When p is the last chunk, f is the
// bin itself: the links written then make the empty bin point at itself,
// and its map bit is cleared.
inline void unlink_first_small(malloc_state& m, chunk* bin, chunk* p, unsigned i) noexcept {
    chunk* f = p->fd;
    const bool last = bin == f;
    if (!last & !(ok_address(m, f) & (f->bk == p)))
        heap_corrupted(check_free_list, p);  // f->bk is the bin's own link when last
    f->bk = bin;
    bin->fd = f;
    m.small_map &= ~(index_bit(i) & (bin_map{0} - last));
}

// ---------------------------------------------------------------------------
// Tree bins.
//
// Invariant: a node at depth d of bin i has the size bit (top bit of
//            size << (tree_shift(i) + d)) that chose its path at every level.
// Invariant: chunks of equal size form one ring through fd/bk; exactly one
//            of them is the tree node (parent set), the others have a null
//            parent and no children.

inline void insert_large(malloc_state& m, tree_chunk* x, std::size_t s) noexcept {
    const unsigned i = tree_index(s);
    tree_chunk** root = &m.tree_roots[i];
    x->index = i;
    x->child[0] = x->child[1] = nullptr;
    if ((m.tree_map & index_bit(i)) == 0) {
        m.tree_map |= index_bit(i);
        *root = x;
        x->parent = root_slot_marker(m, i);
        x->fd = x->bk = x;
        return;
    }
    tree_chunk* t = *root;
    std::size_t key = s << tree_shift(i);
    for (;;) {
        if (size_of(as_chunk(t)) != s) {
            tree_chunk** slot = &t->child[(key >> (size_bits - 1)) & 1];
            key <<= 1;
            if (*slot != nullptr) {
                t = *slot;
            } else if (ok_address(m, slot)) {
                *slot = x;
                x->parent = t;
                x->fd = x->bk = x;
                return;
            } else {
                heap_corrupted(check_free_list, slot);
            }
        } else {
            // Join the ring right after the tree node.
            tree_chunk* f = t->fd;
            if (!(ok_address(m, t) && ok_address(m, f))) heap_corrupted(check_free_list, t);
            t->fd = f->bk = x;
            x->fd = f;
            x->bk = t;
            x->parent = nullptr;
            return;
        }
    }
}

inline void unlink_large(malloc_state& m, tree_chunk* x) noexcept {
    tree_chunk* xp = x->parent;
    tree_chunk* r;
    if (x->bk != x) {
        // The ring predecessor takes x's place.
        tree_chunk* f = x->fd;
        r = x->bk;
        if (!(ok_address(m, f) && f->bk == x && r->fd == x)) heap_corrupted(check_free_list, x);
        f->bk = r;
        r->fd = f;
    } else {
        // The rightmost-then-leftmost leaf below x takes its place.
        tree_chunk** rp = &x->child[1];
        if ((r = *rp) != nullptr || (r = *(rp = &x->child[0])) != nullptr) {
            tree_chunk** cp;
            while (*(cp = &r->child[1]) != nullptr || *(cp = &r->child[0]) != nullptr) r = *(rp = cp);
            if (!ok_address(m, rp)) heap_corrupted(check_free_list, rp);
            *rp = nullptr;
        }
    }
    if (xp == nullptr) return;  // a ring member that was not the tree node
    tree_chunk** root = &m.tree_roots[x->index];
    if (x == *root) {
        if ((*root = r) == nullptr) m.tree_map &= ~index_bit(static_cast<unsigned>(x->index));
    } else if (ok_address(m, xp)) {
        xp->child[xp->child[0] != x] = r;  // the side x hangs on
    } else {
        heap_corrupted(check_free_list, xp);
    }
    if (r == nullptr) return;
    if (!ok_address(m, r)) heap_corrupted(check_free_list, r);
    r->parent = xp;
    // r takes over x's children. r has none of its own (it is a leaf or a
    // ring member), so its child words take x's as they are; a missing
    // child's parent word goes to a scratch record instead of a branch.
    tree_chunk scratch;
    for (int side = 0; side < 2; ++side) {
        tree_chunk* const c = x->child[side];
        if ((c != nullptr) & !ok_address(m, c)) heap_corrupted(check_free_list, c);
        r->child[side] = c;
        (c != nullptr ? c : &scratch)->parent = r;
    }
}

// ---------------------------------------------------------------------------
// Either kind, by size.

inline void insert_chunk(malloc_state& m, chunk* p, std::size_t s) noexcept {
    if (is_small(s)) {
        insert_small(m, p, s);
    } else {
        insert_large(m, as_tree(p), s);
    }
}

inline void unlink_chunk(malloc_state& m, chunk* p, std::size_t s) noexcept {
    if (is_small(s)) {
        unlink_small(m, p, s);
    } else {
        unlink_large(m, as_tree(p));
    }
}

// Makes p (size s) the designated victim; the old one goes back to a bin.
inline void replace_dv(malloc_state& m, chunk* p, std::size_t s) noexcept {
    if (m.dv_size != 0) insert_chunk(m, m.dv, m.dv_size);
    m.dv_size = s;
    m.dv = p;
}

}  // namespace tarvik::container::detail

#endif
