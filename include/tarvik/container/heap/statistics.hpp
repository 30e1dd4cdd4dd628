// tarvik/container/heap/statistics.hpp
//
// Statistics and usage queries of the block allocator, and the lock objects
// it hands out to callers.
//
// The figures report what the program holds. What the allocator keeps for
// itself is reported apart: the blocks freed into the threads' caches (see
// allocation.hpp) are heap_cached_memory(), in none of the program's
// figures (heap_in_use_memory(), heap_all_deallocated(),
// heap_allocated_memory(), the in_use_bytes of heap_malloc_stats()); and
// the heap's own bookkeeping inside the footprint is in none at all (see
// heap_malloc_stats). Every statistics call first gives the calling
// thread's own cache back (taking the lock when it holds any blocks), and a
// thread's cache goes back when the thread ends, so heap_cached_memory() is
// 0 once the other threads that used the allocator have ended (or whenever
// only one thread ever did). While other threads run, the cached figure is
// what each cache held a moment before. heap_footprint() and the system
// byte counts include the cached blocks' memory, as any memory of the heap.
#ifndef TARVIK_CONTAINER_HEAP_STATISTICS_HPP
#define TARVIK_CONTAINER_HEAP_STATISTICS_HPP

#include <cstddef>

#include <tarvik/container/config.hpp>

// The result of heap_malloc_stats.
struct tarvik_cont_malloc_stats_impl {
    std::size_t max_system_bytes;  // highest footprint so far
    std::size_t system_bytes;      // bytes currently obtained from the system
    std::size_t in_use_bytes;      // of those, bytes of the blocks the program holds
};

namespace tarvik::container {

using malloc_stats = ::tarvik_cont_malloc_stats_impl;

// heap_malloc_stats()
//
// The footprint, the highest footprint and the bytes in use, found by
// walking every chunk under the allocator's lock: for diagnostics, not hot
// paths. In use are the chunks of the blocks handed out and not freed;
// neither free chunks nor the top chunk nor the heap's own bookkeeping
// inside the footprint (a reserve behind the top chunk, and a record at the
// end of every segment but the newest, each 40 bytes on i386 and 80 on
// x86-64) count. All zero before the first allocation. Never fails.
TARVIK_CONTAINER_DECL malloc_stats heap_malloc_stats() noexcept;

// heap_in_use_memory()
//
// The sum of the chunk sizes of all blocks handed out and not yet freed
// (caller locks included). After giving the calling thread's cache back,
// reads one word without the lock; once threads keep caches, it takes the
// lock to leave out what waits in them.
TARVIK_CONTAINER_DECL std::size_t heap_in_use_memory() noexcept;

// heap_all_deallocated()
//
// 1 when every block handed out has been freed (heap_in_use_memory() is 0),
// else 0.
TARVIK_CONTAINER_DECL int heap_all_deallocated() noexcept;

// heap_allocated_memory()
//
// The same figure as heap_malloc_stats().in_use_bytes: the chunks of the
// blocks handed out and not freed, found by walking every chunk under the
// lock. 0 before the first allocation.
TARVIK_CONTAINER_DECL std::size_t heap_allocated_memory() noexcept;

// heap_cached_memory()
//
// Chunk bytes of the freed blocks that wait in the threads' caches for
// their threads' next allocations, after giving the calling thread's cache
// back: the memory the allocator keeps for itself beyond the program's
// blocks. 0 when no thread keeps a cache. Takes the lock when any does.
// Never fails.
TARVIK_CONTAINER_DECL std::size_t heap_cached_memory() noexcept;

// heap_footprint()
//
// Bytes currently obtained from the system. Reads one word without the lock,
// after giving the calling thread's cache back.
TARVIK_CONTAINER_DECL std::size_t heap_footprint() noexcept;

// heap_malloc_check()
//
// Completes the allocator's initialisation and returns 1; it makes no
// consistency walk.
TARVIK_CONTAINER_DECL int heap_malloc_check() noexcept;

// heap_sync_create()
//
// A new caller lock (a spin lock in a small block of this allocator, counted
// in heap_in_use_memory()), initially free; null when no memory is left.
TARVIK_CONTAINER_DECL void* heap_sync_create() noexcept;

// heap_sync_destroy(lock)
//
// Frees a caller lock; null does nothing. The lock must not be held.
TARVIK_CONTAINER_DECL void heap_sync_destroy(void* lock) noexcept;

// heap_sync_lock(lock)
//
// Acquires a caller lock, spinning (and sleeping 50 ms after every 64
// failed attempts) until it is held, and returns true. A null lock is none
// to hold: false at once. Not recursive.
TARVIK_CONTAINER_DECL bool heap_sync_lock(void* lock) noexcept;

// heap_sync_unlock(lock)
//
// Releases a caller lock held by the calling thread; null does nothing.
TARVIK_CONTAINER_DECL void heap_sync_unlock(void* lock) noexcept;

}  // namespace tarvik::container

#endif
