// The block allocator's state record: one per process. The parameter
// initialisation sets its flags and lock word; the allocator keeps its bins,
// designated victim, top chunk, segments and footprint here.
#ifndef TARVIK_CONTAINER_SRC_SYNC_STATE_HPP
#define TARVIK_CONTAINER_SRC_SYNC_STATE_HPP

#include <atomic>
#include <cstddef>

#include "../heap/layout.hpp"
#include "spin_lock.hpp"

namespace tarvik::container::detail {

// Flag bits of `malloc_state::flags`.
inline constexpr std::size_t state_flag_direct_mapping = 1;  // large requests may get their own region
inline constexpr std::size_t state_flag_use_lock = 2;        // take the state lock for every operation

// Invariant: bit i of small_map is set exactly when small bin i is not empty;
//            bit i of tree_map exactly when tree_roots[i] is not null.
// Invariant: dv_size == 0 exactly when dv is null; the designated victim is
//            a free chunk that sits in no bin.
// Invariant: top_size == 0 exactly when top is null (before the first system
//            request); first_segment always holds the top chunk.
// Invariant: footprint == the bytes of every segment and every directly
//            mapped region; max_footprint >= footprint.
struct malloc_state {
    bin_map small_map;           // non-empty small bins
    bin_map tree_map;            // non-empty tree bins
    std::size_t dv_size;         // size of the designated victim, 0 when none
    std::size_t top_size;        // size of the top chunk, 0 before the first region
    char* least_address;         // lowest address ever obtained from the system
    chunk* dv;                   // remainder of the latest small split
    chunk* top;                  // free tail of the newest segment
    std::size_t trim_check;      // top size above which freeing tries to trim
    std::size_t release_checks;  // large frees left until free segments are looked for
    // Small bin i is a circular list through fd/bk whose header is
    // small_bins[i] itself; an empty bin points at itself. Bins 0 and 1 stay
    // empty (no chunk is that small).
    chunk small_bins[small_bin_count];
    tree_chunk* tree_roots[tree_bin_count];  // root of each tree bin, or null
    // Read without the lock by the footprint query, so an atomic word.
    std::atomic<std::size_t> footprint;
    std::size_t max_footprint;
    // state_flag_* bits; default_state_flags once initialised. Read before the
    // lock is taken (to decide whether to take it), so an atomic word.
    std::atomic<std::size_t> flags;
    spin_word lock;         // held for each whole allocator operation
    segment first_segment;  // the newest segment, which holds the top chunk
    // Bytes of directly mapped regions, so a heap walk can account for the
    // whole footprint.
    std::size_t direct_bytes;
};

extern malloc_state g_state;

// The state's least address, published for the lock-free check of a block
// freed into a thread's cache; written with it, under the state lock.
extern std::atomic<char*> g_least_address;

// The end of the highest region ever obtained from the system, null before
// the first: with the least address, the span outside which no block can
// lie. Raised under the state lock; read without it by the same check.
extern std::atomic<char*> g_heap_end;

// The sum of the chunk sizes of all blocks handed out by the exported
// operations and not yet freed through them. Changed only under the state
// lock; read without it, so an atomic word.
extern std::atomic<std::size_t> g_allocated_bytes;

}  // namespace tarvik::container::detail

#endif
