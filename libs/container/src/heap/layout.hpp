// The block allocator's chunk layout: every constant of the chunk model, the
// chunk and segment records, and the head-word helpers. All sizes derive from
// the machine word, so the i386 build has 4-byte words and 8-byte alignment
// and the x86-64 build 8-byte words and 16-byte alignment.
#ifndef TARVIK_CONTAINER_SRC_HEAP_LAYOUT_HPP
#define TARVIK_CONTAINER_SRC_HEAP_LAYOUT_HPP

#include <cstddef>
#include <cstdint>

namespace tarvik::container::detail {

// ---------------------------------------------------------------------------
// Sizes. Values are given as i386 / x86-64.

inline constexpr std::size_t word_size = sizeof(void*);        // 4 / 8
inline constexpr std::size_t chunk_alignment = 2 * word_size;  // 8 / 16: every chunk and block
inline constexpr std::size_t alignment_mask = chunk_alignment - 1;
inline constexpr std::size_t chunk_overhead = word_size;             // 4 / 8: the head word of a chunk in use
inline constexpr std::size_t direct_chunk_overhead = 2 * word_size;  // 8 / 16: previous-size and head
inline constexpr std::size_t payload_offset = 2 * word_size;         // 8 / 16: chunk start to caller address
// Room for the four words a free chunk needs (previous size, head, links).
inline constexpr std::size_t min_chunk_size = 4 * word_size;  // 16 / 32
// Requests below this all get a minimum chunk: 11 / 23.
inline constexpr std::size_t min_request = min_chunk_size - chunk_overhead - 1;
// Requests at or above this fail: 0xFFFFFFC0 / 0xFFFFFFFFFFFFFF80. Keeps every
// chunk-size computation, alignment padding included, clear of overflow.
inline constexpr std::size_t max_request = std::size_t{0} - (min_chunk_size << 2);

static_assert(min_chunk_size % chunk_alignment == 0);
static_assert(payload_offset % chunk_alignment == 0, "caller addresses stay aligned");

// Chunk size for a request of n bytes (n < max_request): one head word of
// overhead, rounded up to the alignment, never below the minimum chunk.
// The minimum is taken by a select, not a branch on `n < min_request`: whether a
// request is below the minimum is as random as the program's sizes, so such a
// branch is often mispredicted on the allocation path. (Every n at or above
// min_request rounds to at least a minimum chunk, so the two forms agree.)
constexpr std::size_t chunk_size_for(std::size_t n) noexcept {
    const std::size_t rounded = (n + chunk_overhead + alignment_mask) & ~alignment_mask;
    return rounded < min_chunk_size ? min_chunk_size : rounded;
}
// As above, and all ones (a size no allocation can satisfy) for n >= max_request.
constexpr std::size_t chunk_size_for_any(std::size_t n) noexcept {
    return n >= max_request ? ~std::size_t{0} : chunk_size_for(n);
}

// ---------------------------------------------------------------------------
// Bins.

inline constexpr unsigned small_bin_count = 32;
inline constexpr unsigned small_bin_shift = 3;  // small bin i holds chunks of exactly 8 * i bytes
inline constexpr unsigned tree_bin_count = 32;
inline constexpr unsigned tree_bin_shift = 8;  // tree bins start at 256 bytes
inline constexpr std::size_t min_large_size = std::size_t{1} << tree_bin_shift;  // 256
inline constexpr std::size_t max_small_size = min_large_size - 1;
// Largest request on the small path: 244 / 232 (its chunk is at most 248 / 240).
inline constexpr std::size_t max_small_request = max_small_size - alignment_mask - chunk_overhead;
inline constexpr unsigned size_bits = 8 * sizeof(std::size_t);

using bin_map = std::uint32_t;  // bit i: bin i is not empty
static_assert(small_bin_count <= 32 && tree_bin_count <= 32);

// ---------------------------------------------------------------------------
// System regions.

// A segment record: one address range obtained from the system, possibly made
// of several regions placed back to back.
struct segment {
    char* base;         // first byte of the range
    std::size_t size;   // bytes in the range
    segment* next;      // next older segment, or null
    std::size_t flags;  // segment_from_system for every segment
};
inline constexpr std::size_t segment_from_system = 1;

// The in-use chunk that keeps an older segment's record at that segment's
// end: 24 / 48.
inline constexpr std::size_t record_chunk_size = chunk_size_for(sizeof(segment));
// Never part of a chunk: the last bytes of every region behind the top
// chunk, room for a record chunk and a minimum chunk of fenceposts: 40 / 80.
inline constexpr std::size_t top_reserve = record_chunk_size + min_chunk_size;
// Added to every segment request before rounding to the granularity: the top
// reserve and an alignment's worth of slack (48 / 96).
inline constexpr std::size_t region_headroom = top_reserve + chunk_alignment;
// The record chunk starts at or after old end minus this (47 / 95): record
// chunk, four words of fenceposts and the alignment slack.
inline constexpr std::size_t record_position_back = record_chunk_size + 4 * word_size + alignment_mask;
// Head word of the fencepost words that close a region: the in-use bits and
// a size of one word (7 / 11).
inline constexpr std::size_t fencepost_head = word_size | 3;
// A directly mapped chunk is followed by a fencepost head and a zero word:
// four words in all behind the chunk (16 / 32).
inline constexpr std::size_t direct_foot = 4 * word_size;
// Added to a directly mapped request before rounding (31 / 63): the six words
// around the chunk and the alignment slack.
inline constexpr std::size_t direct_request_pad = 6 * word_size + alignment_mask;
// Large frees counted before the allocator looks for wholly free segments.
inline constexpr std::size_t max_release_check_rate = 4095;

static_assert(top_reserve >= record_chunk_size + min_chunk_size);

// ---------------------------------------------------------------------------
// Chunks.
//
// head word: [ size ... 3 | 2: unused | 1: this chunk in use | 0: previous chunk in use ]
//   01 free; 11 or 10 in use; 00 directly mapped (its own region).
//
// Invariant: no two adjacent chunks are both free (freeing merges at once).
// Invariant: a free chunk's size is repeated in the previous-size word of the
//            next chunk (its footer), and the next chunk's bit 0 is clear.
// Invariant: the top chunk has bit 0 set and no footer; the word behind it
//            holds top_reserve.
inline constexpr std::size_t prev_in_use_bit = 1;
inline constexpr std::size_t in_use_bit = 2;
inline constexpr std::size_t flag4_bit = 4;
inline constexpr std::size_t in_use_bits = prev_in_use_bit | in_use_bit;
inline constexpr std::size_t flag_bits = in_use_bits | flag4_bit;

// Small-bin chunks use the first four words; free chunks of min_large_size
// bytes or more are tree_chunks. The caller's bytes start at `fd`.
struct chunk {
    std::size_t prev_foot;  // size of the previous chunk when it is free
    std::size_t head;       // size and status bits
    chunk* fd;              // bin list links, in a free chunk
    chunk* bk;
};

struct tree_chunk {
    std::size_t prev_foot;
    std::size_t head;
    tree_chunk* fd;  // ring of chunks of equal size
    tree_chunk* bk;
    tree_chunk* child[2];  // 0: left (bit clear), 1: right (bit set)
    tree_chunk* parent;    // null for a ring member that is not the tree node
    std::size_t index;     // tree bin of the node
};

inline chunk* as_chunk(tree_chunk* p) noexcept { return reinterpret_cast<chunk*>(p); }
inline tree_chunk* as_tree(chunk* p) noexcept { return reinterpret_cast<tree_chunk*>(p); }

inline void* payload_of(chunk* p) noexcept { return reinterpret_cast<char*>(p) + payload_offset; }
inline chunk* chunk_of(void* mem) noexcept {
    return reinterpret_cast<chunk*>(static_cast<char*>(mem) - payload_offset);
}
inline chunk* chunk_at(void* p, std::size_t offset) noexcept {
    return reinterpret_cast<chunk*>(static_cast<char*>(p) + offset);
}
inline chunk* chunk_before(chunk* p, std::size_t offset) noexcept {
    return reinterpret_cast<chunk*>(reinterpret_cast<char*>(p) - offset);
}
inline char* raw(chunk* p) noexcept { return reinterpret_cast<char*>(p); }

inline std::size_t size_of(const chunk* p) noexcept { return p->head & ~flag_bits; }
inline bool is_in_use(const chunk* p) noexcept { return (p->head & in_use_bits) != prev_in_use_bit; }
inline bool is_prev_in_use(const chunk* p) noexcept { return (p->head & prev_in_use_bit) != 0; }
inline bool is_this_in_use(const chunk* p) noexcept { return (p->head & in_use_bit) != 0; }
inline bool is_direct(const chunk* p) noexcept { return (p->head & in_use_bits) == 0; }
inline chunk* next_chunk(chunk* p) noexcept { return chunk_at(p, size_of(p)); }

// Bit 0 of a neighbour's head. The neighbour may be a block in use by
// another thread, whose head that thread reads without the state lock (to
// free it into its cache, or for heap_size), so the word is accessed as a
// relaxed atomic; only the lock holder ever writes it.
inline std::size_t load_head(const chunk* p) noexcept { return __atomic_load_n(&p->head, __ATOMIC_RELAXED); }
inline void set_prev_in_use(chunk* next) noexcept {
    __atomic_store_n(&next->head, load_head(next) | prev_in_use_bit, __ATOMIC_RELAXED);
}
inline void clear_prev_in_use(chunk* next) noexcept {
    __atomic_store_n(&next->head, load_head(next) & ~prev_in_use_bit, __ATOMIC_RELAXED);
}

// A free chunk of size s with bit 0 set, and its footer.
inline void set_free_with_prev_in_use(chunk* p, std::size_t s) noexcept {
    p->head = s | prev_in_use_bit;
    chunk_at(p, s)->prev_foot = s;
}
// As above, and the following chunk learns that its predecessor is free.
inline void set_free_before(chunk* p, std::size_t s, chunk* next) noexcept {
    clear_prev_in_use(next);
    set_free_with_prev_in_use(p, s);
}
// In use with size s, keeping p's bit 0; the next chunk's bit 0 is set.
inline void set_in_use(chunk* p, std::size_t s) noexcept {
    p->head = (p->head & prev_in_use_bit) | s | in_use_bit;
    set_prev_in_use(chunk_at(p, s));
}
// In use with both bits, the next chunk's bit 0 is set.
inline void set_in_use_and_prev(chunk* p, std::size_t s) noexcept {
    p->head = s | in_use_bits;
    set_prev_in_use(chunk_at(p, s));
}
// In use with both bits, the next chunk left alone (it is split off next).
inline void set_size_in_use_and_prev(chunk* p, std::size_t s) noexcept { p->head = s | in_use_bits; }

inline bool is_aligned(const void* p) noexcept {
    return (reinterpret_cast<std::uintptr_t>(p) & alignment_mask) == 0;
}
// Bytes to add to `p` to reach the next aligned address.
inline std::size_t align_offset(const void* p) noexcept {
    return (chunk_alignment - (reinterpret_cast<std::uintptr_t>(p) & alignment_mask)) & alignment_mask;
}

}  // namespace tarvik::container::detail

#endif
