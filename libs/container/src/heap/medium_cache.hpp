// Medium blocks in the per-thread front end: chunks above the small classes
// of thread_cache.hpp, up to 224 KiB. A program that frees and allocates
// such blocks from many threads would otherwise take the state lock for
// every one of them, and their merges and tree searches touch headers far
// apart, so the lock is held long. When the medium cache is on
// (option_medium_cache_bytes, off by default), each thread keeps a few freed
// medium blocks per size class, up to that many bytes in all.
//
// Random sizes rarely meet again exactly, so the classes are coarser than
// the small ones: four per power of two (1280, 1536, 1792, 2048, 2560, ...
// bytes of chunk). While the cache is on, a medium request of a thread with
// a cache is rounded up to its class, and a freed medium block goes to the
// largest class it covers; so a freed block serves the next request of its
// class and at most a quarter of a chunk is given away. As with small
// blocks, a cached medium block is in use as far as the core is concerned.
#ifndef TARVIK_CONTAINER_SRC_HEAP_MEDIUM_CACHE_HPP
#define TARVIK_CONTAINER_SRC_HEAP_MEDIUM_CACHE_HPP

#include <bit>
#include <cstddef>
#include <cstdint>

#include "core.hpp"
#include "owned_counter.hpp"

namespace tarvik::container::detail {

struct cached_block;
struct thread_cache;

inline constexpr unsigned medium_classes_per_doubling = 4;
// The small classes end at 512 (i386) / 1024 (x86-64) bytes of chunk: the
// power of two at which the medium classes start (that class itself, index
// 0, belongs to the small cache and is never used here).
inline constexpr unsigned medium_base_shift = 9 + (sizeof(void*) == 8 ? 1 : 0);
// The largest class, 7/4 of 128 KiB: the last one below the default
// direct-mapping threshold (256 KiB), so a rounded request never turns into
// a mapping of its own where the unrounded one would not. Below a lowered
// threshold the allocation leaves such a request unrounded (thread_cache.cpp).
inline constexpr std::size_t medium_max_chunk = std::size_t{224} * 1024;
static_assert(medium_max_chunk < default_direct_threshold);
inline constexpr unsigned medium_class_count =
    (17 - medium_base_shift) * medium_classes_per_doubling + 3 + 1;  // 224 KiB = 7/4 * 2^17
// Blocks of one class a thread keeps at most.
inline constexpr std::uint8_t medium_class_bound = 8;

// Chunk size of medium class i.
constexpr std::size_t medium_class_size(unsigned i) noexcept {
    const unsigned shift = medium_base_shift + i / medium_classes_per_doubling;
    const std::size_t quarter = std::size_t{1} << (shift - 2);
    return quarter * (medium_classes_per_doubling + i % medium_classes_per_doubling);
}

// The first chunk size beyond the last class: larger freed chunks are not
// kept (they would give away more than a quarter).
inline constexpr std::size_t medium_reach_end = medium_class_size(medium_class_count);

static_assert(medium_class_size(0) == std::size_t{1} << medium_base_shift);
static_assert(medium_class_size(medium_class_count - 1) == medium_max_chunk);
static_assert(medium_class_size(1) % chunk_alignment == 0, "class sizes are chunk sizes");

// The smallest class whose chunk holds chunk size nb (1 < result; nb above
// the small classes, at most medium_max_chunk).
constexpr unsigned medium_class_above(std::size_t nb) noexcept {
    const unsigned shift = static_cast<unsigned>(std::bit_width(nb)) - 1;
    const std::size_t quarter = std::size_t{1} << (shift - 2);
    const auto steps = static_cast<unsigned>((nb + quarter - 1) / quarter);  // 4 to 8
    return (shift - medium_base_shift) * medium_classes_per_doubling + steps - medium_classes_per_doubling;
}

// The largest class whose chunk fits in chunk size s (s at least the small
// classes' end).
constexpr unsigned medium_class_below(std::size_t s) noexcept {
    const unsigned shift = static_cast<unsigned>(std::bit_width(s)) - 1;
    const std::size_t quarter = std::size_t{1} << (shift - 2);
    const auto steps = static_cast<unsigned>(s / quarter);  // 4 to 7
    return (shift - medium_base_shift) * medium_classes_per_doubling + steps - medium_classes_per_doubling;
}

// One thread's medium blocks, part of its thread_cache (zero-initialised).
struct medium_lists {
    cached_block* lists[medium_class_count];
    owned_counter<std::uint8_t> counts[medium_class_count];
    owned_counter<std::size_t> bytes;  // chunk bytes of all blocks in the lists
};

// Whether the medium cache is on (option_medium_cache_bytes non-zero).
inline bool medium_cache_on() noexcept { return g_parameters.medium_cache_bytes != 0; }

// For a request of `bytes` above the small classes: a cached block of its
// class, or null. When null, `*rounded` is the request to make of the core
// instead (`bytes` itself when the request is out of the medium range or
// the cache is off).
void* medium_take(thread_cache* c, std::size_t bytes, std::size_t* rounded) noexcept;

// Keeps `mem` (chunk head `head`) in the calling thread's medium lists when
// it is a medium block in use inside the heap, the cache is on and it has
// room. False when the caller must free the block through the core. Ends
// the process on a block that is already in the lists.
bool medium_put(thread_cache* c, void* mem, std::size_t head) noexcept;

// Gives every medium block of `c` back to the core (state lock held).
void medium_give_back_all(thread_cache* c) noexcept;

}  // namespace tarvik::container::detail

#endif
