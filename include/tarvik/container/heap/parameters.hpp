// tarvik/container/heap/parameters.hpp
//
// The block allocator's process-wide parameters and its global lock.
//
// The parameters (page size, region granularity, direct-mapping threshold,
// trim threshold) are set once, by the first allocator operation that needs
// them; `heap_mallopt` changes them afterwards. The global lock is a spin
// lock that guards that initialisation and the default memory resource, and
// that callers may use for anything else through `heap_global_sync_lock`.
#ifndef TARVIK_CONTAINER_HEAP_PARAMETERS_HPP
#define TARVIK_CONTAINER_HEAP_PARAMETERS_HPP

#include <tarvik/container/config.hpp>

namespace tarvik::container {

// Parameter numbers of heap_mallopt.
inline constexpr int option_trim_threshold = -1;    // free top memory above this is trimmed
inline constexpr int option_granularity = -2;       // unit of every system region request
inline constexpr int option_direct_threshold = -3;  // smallest chunk given its own mapping
// Non-zero: freeing a directly mapped block larger than the direct-mapping
// threshold (up to 16 MiB on i386, 32 MiB on x86-64) raises the threshold to
// that block's chunk size and the trim threshold to twice it, so a program
// that keeps allocating such blocks gets them from the heap instead of a
// system call each. Off by default; setting option_direct_threshold turns
// it off again. The LD_PRELOAD library turns it on (see the README).
inline constexpr int option_rising_direct_threshold = -4;
// Bytes of medium blocks (chunks above the small-block caches, up to
// 224 KiB) that each thread of a multi-threaded process may keep in its
// cache; 0, the default, keeps medium blocks out of the caches. While it is
// non-zero, a medium request of such a thread is rounded up to one of four
// sizes per power of two (at most a quarter more), so that a freed block
// serves the next request of its size class without the lock. The
// LD_PRELOAD library sets it (see the README).
inline constexpr int option_medium_cache_bytes = -5;
// 1, the default: once a second thread uses the allocator, every thread
// that allocates keeps the small-block cache described in allocation.hpp.
// 0: no thread sets up a cache from then on, so every operation goes to the
// one heap under its lock and blocks lie exactly where a single-threaded
// program would find them, whatever threads run. Threads whose cache is
// already set up keep it until they end: set it before a second thread
// uses the allocator.
inline constexpr int option_thread_caches = -6;

// heap_global_sync_lock()
//
// Completes the parameter initialisation, then acquires the global lock,
// spinning (and sleeping 50 ms after every 64 failed attempts) until it is
// held. Always returns true. Not recursive: a thread that already holds the
// lock must not take it again. Never throws.
TARVIK_CONTAINER_DECL bool heap_global_sync_lock() noexcept;

// heap_global_sync_unlock()
//
// Releases the global lock. Only the holder may call it. Never throws.
TARVIK_CONTAINER_DECL void heap_global_sync_unlock() noexcept;

// heap_mallopt(parameter, value)
//
// Completes the parameter initialisation, then sets one parameter; a value of
// -1 stands for all ones (the largest size). Returns 1 when the parameter was
// set, 0 when `parameter` is not one of the option_* numbers or a granularity
// is below the page size or not a power of two (nothing changes then).
// Writes without a lock: change parameters before other threads use the
// allocator. Changes take effect on later operations. Never throws.
TARVIK_CONTAINER_DECL int heap_mallopt(int parameter, int value) noexcept;

}  // namespace tarvik::container

#endif
