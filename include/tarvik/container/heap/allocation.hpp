// tarvik/container/heap/allocation.hpp
//
// The process-wide block allocator: allocation, freeing, aligned
// allocation, block sizes and trimming.
//
// Every block is a chunk of the allocator's heap, aligned to twice the word
// size (8 bytes on i386, 16 on x86-64). Blocks from 256 KiB up (the
// direct-mapping threshold) get a system region of their own once the heap
// exists, so freeing them returns the memory at once. The allocator never
// throws: exhaustion gives null, and corruption or misuse detected by its
// consistency checks (a double free, a foreign pointer, an overwritten
// neighbour header) ends the process with abort(), after one line on
// standard error that names the check and the address, for example
//   tarvik heap: double free or corruption (address 0x7f3a5c0012a0)
//
// All functions are thread-safe. One heap serves the whole process behind
// one lock; a waiting thread spins briefly, then sleeps until the holder
// wakes it. Once a second thread uses the allocator, each thread also
// keeps a small cache of freed blocks of up to 508 (i386) or 1016 (x86-64)
// bytes, from which most of its small allocations are served without the
// lock, and, when option_medium_cache_bytes is set (see parameters.hpp),
// some freed blocks of up to 224 KiB as well. A cached block still counts
// as allocated (see statistics.hpp); a thread's cache goes back to the heap
// when it outgrows its bound, when the thread ends, and in heap_trim and
// the statistics calls. A process whose allocations all come from one
// thread never uses the caches, so its blocks lie exactly where the heap
// puts them: on Linux the caches engage as soon as the process has had a
// second thread, on Windows (where every process also runs threads the
// system starts for itself, which never call the allocator) when a second
// thread first calls it. option_thread_caches (parameters.hpp) turns them
// off altogether.
#ifndef TARVIK_CONTAINER_HEAP_ALLOCATION_HPP
#define TARVIK_CONTAINER_HEAP_ALLOCATION_HPP

#include <cstddef>

#include <tarvik/container/config.hpp>

namespace tarvik::container {

// heap_malloc(bytes)
//
// Allocates a block of at least `bytes` usable bytes (0 is allowed and gives
// a block of the minimum size). Returns null when the system grants no more
// memory or `bytes` is within 64 (i386) or 128 (x86-64) bytes of the largest
// size. The block counts in heap_in_use_memory() until freed.
TARVIK_CONTAINER_DECL void* heap_malloc(std::size_t bytes) noexcept;

// heap_free(block)
//
// Frees a block of this allocator; null does nothing. Free neighbours merge
// at once, and memory may go back to the system (in a multi-threaded
// process a small block may wait in the calling thread's cache first). Ends
// the process when `block` is not a block in use of this allocator, as far
// as its checks can tell: freeing a block twice, an address outside the
// heap's memory (the stack, program data), an address inside a block whose
// header cannot be a block's, or a block whose neighbour's header was
// overwritten. A free of a foreign or interior address is reported as an
// "invalid pointer", one of a freed block as a "double free or corruption".
TARVIK_CONTAINER_DECL void heap_free(void* block) noexcept;

// heap_memalign(bytes, alignment)
//
// Allocates a block of `bytes` whose address is a multiple of `alignment`.
// Alignments up to the chunk alignment give an ordinary block; larger ones
// are raised to a power of two (and at least four words). Returns null on
// exhaustion or when `bytes` plus the alignment is out of range.
TARVIK_CONTAINER_DECL void* heap_memalign(std::size_t bytes, std::size_t alignment) noexcept;

// heap_size(block)
//
// Usable bytes of a block in use (at least what was asked for). Reads only
// the block's header: no lock, no checks; `block` must not be null.
TARVIK_CONTAINER_DECL std::size_t heap_size(const void* block) noexcept;

// heap_chunksize(block)
//
// The size of the block's chunk, header included. No lock, no checks;
// `block` must not be null.
TARVIK_CONTAINER_DECL std::size_t heap_chunksize(const void* block) noexcept;

// heap_trim(pad)
//
// Gives the calling thread's cached blocks back to the heap, then free
// memory back to the system: whole free regions at the end of the newest
// segment beyond `pad` bytes of the top chunk, and older segments that have
// become wholly free. Returns 1 when anything went back, else 0.
TARVIK_CONTAINER_DECL int heap_trim(std::size_t pad) noexcept;

}  // namespace tarvik::container

#endif
