// tarvik/container/heap/commands.hpp
//
// Container-oriented commands of the block allocator: allocation with a
// minimum and a preferred size, growing a block in place (forward into
// following free space, backward into preceding free space), shrinking in
// place, and allocating or freeing many blocks in one locked pass, handed
// over as a singly linked chain.
//
// None of them throws; failure is a null block, a 0 result or an unchanged
// block. Two kinds of misuse end the process, after a line on standard
// error as heap_free writes it: a bad block (not in use, foreign, broken
// neighbour), and a backward growth whose target is not a whole number of
// objects of a power-of-two object size. Every other bad argument gives the
// failure result. Wherever a received size is asked for, a null pointer
// means the caller does not want it. Each command takes the allocator's
// lock once for its whole work, so a batch is atomic with respect to other
// calls.
#ifndef TARVIK_CONTAINER_HEAP_COMMANDS_HPP
#define TARVIK_CONTAINER_HEAP_COMMANDS_HPP

#include <cstddef>

#include <tarvik/container/config.hpp>

// The result of heap_allocation_command.
struct tarvik_cont_command_ret_impl {
    void* block;   // the resulting block, or null on failure
    int expanded;  // 1 when `block` is the reused block grown in place
};

// A chain of blocks linked through their first word (null after the last).
// An empty chain is {0, nullptr, &chain.first_node}; callers create it so
// (see heap_make_chain) and re-initialise it after heap_multidealloc.
struct tarvik_cont_memchain_impl {
    std::size_t node_count;  // nodes in the chain
    void* first_node;        // first node, or null
    void* last_node;         // last node; in an empty chain, &first_node
};

namespace tarvik::container {

using command_ret = ::tarvik_cont_command_ret_impl;
using memchain = ::tarvik_cont_memchain_impl;

// Command bits of heap_allocation_command, combined by or.
inline constexpr unsigned command_new = 1;            // a new block may be allocated
inline constexpr unsigned command_grow_forward = 2;   // the reused block may grow into following space
inline constexpr unsigned command_grow_backward = 4;  // ... and into preceding space
inline constexpr unsigned command_shrink = 8;         // shrink the reused block in place
inline constexpr unsigned command_try_shrink = 64;    // only find out whether it could shrink

// Contiguity settings of the batch allocations; any other value is that
// many elements per chunk.
inline constexpr std::size_t multialloc_default_contiguous = 0;            // about 4 KiB per chunk
inline constexpr std::size_t multialloc_all_contiguous = ~std::size_t{0};  // one chunk for all

// Makes `chain` an empty chain.
inline void heap_make_chain(memchain& chain) noexcept {
    chain.node_count = 0;
    chain.first_node = nullptr;
    chain.last_node = &chain.first_node;
}

// heap_allocation_command(command, object_size, limit, preferred, received, reused)
//
// With command_shrink or command_try_shrink: shrinks `reused` in place to
// between `preferred` and `limit` bytes (only finds out with try_shrink);
// returns {reused, 0} when it can, {null, 0} otherwise.
// Otherwise (`limit` <= `preferred`, else {null, 0} with `*received` 0):
// first grows `reused` in place when a grow bit is set (to `preferred` if it
// can, at least `limit`; a block that already holds `limit` bytes comes back
// as it is); backward growth prepends whole objects of `object_size` and
// returns the block's new, earlier start: the old contents stay where they
// were and the caller moves them. Then, with command_new, allocates a new
// block of `preferred` bytes, else of `limit` bytes (the old block is left
// to the caller); without it, tries growing once more to just `limit`.
// `*received` gets the usable size of the result. On failure it is 0, or,
// when growing `reused` was tried, the block's unchanged usable size.
// `expanded` is 1 for a grown block, 0 for a new one. Backward growth with
// an object size of 0 fails ({null, 0}, block unchanged); with a
// power-of-two object size, a target that is no multiple of it ends the
// process.
TARVIK_CONTAINER_DECL command_ret heap_allocation_command(unsigned command, std::size_t object_size,
                                                          std::size_t limit, std::size_t preferred,
                                                          std::size_t* received, void* reused) noexcept;

// heap_alloc(min, preferred, received)
//
// A new block of `preferred` bytes, or of `min` bytes when that cannot be
// had; `*received` gets its usable size (`received` may be null). Null on
// failure or min > preferred.
TARVIK_CONTAINER_DECL void* heap_alloc(std::size_t min, std::size_t preferred,
                                       std::size_t* received) noexcept;

// heap_grow(block, min, max, received)
//
// Resizes `block` in place to hold between `min` and `max` bytes, using free
// space behind it; a block longer than `max` by a minimum chunk or more is
// cut back. Returns 1 (and the new usable size in `*received`) on success,
// 0 with `*received` unchanged when `block` is null, `min` cannot be reached
// in place or `min` exceeds `max` (nothing changes then).
TARVIK_CONTAINER_DECL int heap_grow(void* block, std::size_t min, std::size_t max,
                                    std::size_t* received) noexcept;

// heap_shrink(block, min, max, received, commit)
//
// Shrinks `block` in place to the chunk for `min` bytes when that frees at
// least a minimum chunk; with commit 0 only finds out. Returns 1 when the
// block is (or would be) shrunk, with its new usable size in `*received`;
// 0 otherwise (for a directly mapped block, min > max or a size out of
// range), with the current usable size in `*received`; 0 with `*received`
// unchanged for a null block.
TARVIK_CONTAINER_DECL int heap_shrink(void* block, std::size_t min, std::size_t max, std::size_t* received,
                                      int commit) noexcept;

// heap_multialloc_nodes(count, element_size, contiguity, chain)
//
// Appends `count` blocks of `element_size` bytes to `chain`, carved from
// few chunks (`contiguity` elements per chunk; see multialloc_*), linked in
// address order within each chunk. Returns 1, or 0 when the arguments are
// out of range (a null chain, element size 0, fewer elements than `contiguity`, or more
// bytes in all than the address space holds: these fail at once, the chain
// untouched) or memory runs out: then no element stays allocated, but the
// chain's count and last node include the freed ones, so discard the chain.
TARVIK_CONTAINER_DECL int heap_multialloc_nodes(std::size_t count, std::size_t element_size,
                                                std::size_t contiguity, memchain* chain) noexcept;

// heap_multialloc_arrays(count, element_counts, element_size, contiguity, chain)
//
// Appends `count` arrays of element_counts[i] elements of `element_size`
// bytes to `chain`, in argument order, grouping consecutive arrays into one
// chunk while they fit the contiguity budget. Returns 1, or 0 as for the
// nodes (arrays that together exceed the address space, or a null
// `element_counts` with `count` above 0, fail at once).
TARVIK_CONTAINER_DECL int heap_multialloc_arrays(std::size_t count, const std::size_t* element_counts,
                                                 std::size_t element_size, std::size_t contiguity,
                                                 memchain* chain) noexcept;

// heap_multidealloc(chain)
//
// Frees every node of `chain` under one lock; a null chain does nothing.
// The chain record is left as it was: re-initialise it before reuse.
TARVIK_CONTAINER_DECL void heap_multidealloc(memchain* chain) noexcept;

}  // namespace tarvik::container

#endif
