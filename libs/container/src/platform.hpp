// What the container library needs from the operating system. The logic
// includes only this header; src/posix/ implements it for Linux, src/win32/
// for Windows.
// Every function here is thread-safe and never throws.
#ifndef TARVIK_CONTAINER_SRC_PLATFORM_HPP
#define TARVIK_CONTAINER_SRC_PLATFORM_HPP

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace tarvik::container::platform {

struct system_info {
    std::size_t page_size;    // size of a virtual memory page
    std::size_t granularity;  // unit in which system regions are reserved
};

// The page size and region granularity of this system.
system_info query_system_info() noexcept;

// A millisecond count that only ever moves forward (it may wrap).
std::uint32_t tick_count_ms() noexcept;

// Suspends the calling thread for about `milliseconds`.
void sleep_ms(unsigned milliseconds) noexcept;

// True while the process has only ever had one thread. It turns false
// before a second thread can start, so a caller that sees true has no one
// to exclude for the rest of its current operation.
bool process_is_single_threaded() noexcept;

// True once the allocator's per-thread caches should be used: as soon as
// the process has had a second thread (on a system whose process starts
// threads of its own, as soon as a second thread calls this function, that
// is, uses the allocator); once true, true for the rest of the process. A
// system that cannot keep the caches answers false (every operation then
// takes the lock).
bool use_thread_caches() noexcept;

// Tells the processor that the caller is spinning on a lock word.
void cpu_relax() noexcept;

// Blocks the calling thread while `word` holds `expected`. Returns at once
// when it does not, and may return spuriously: callers re-check the word.
void wait_while_equal(std::atomic<std::uint32_t>& word, std::uint32_t expected) noexcept;

// Wakes one thread blocked in wait_while_equal on `word`, if there is one.
void wake_one(std::atomic<std::uint32_t>& word) noexcept;

// ---------------------------------------------------------------------------
// The calling thread's slot: one pointer per thread that the allocator keeps
// its thread cache in. Reading it is inline and cheap, since the allocator's
// fast paths read it on every call: `void* thread_slot() noexcept` is
// defined by each layer in its thread_slot.hpp (that layer's directory is on
// the include path of the library's sources). It reads null in a thread that
// has not set it.

// Called at the end of a thread with the value its slot then holds.
using thread_exit_callback = void (*)(void* value);

// Stores `value` in the calling thread's slot, and arranges for
// `on_exit(v)` to run when the thread ends, with the value v that the slot
// holds then (not for the thread whose return from main ends the process,
// nor when v is null). It runs after the thread's C++ thread_local
// destructors, while the storage below is still valid; code of other
// libraries may still run on the thread after it. `on_exit` may call
// allocator functions and may set the slot again (it may then run again
// with that value). Every call must pass the same callback.
// False when the system cannot arrange the call; the slot then does not
// hold `value`. Does not allocate through the block allocator, and does not
// change the system's last-error value.
bool set_thread_slot(void* value, thread_exit_callback on_exit) noexcept;

// Storage for the calling thread's cache: `size` zero-filled bytes (at most
// max_thread_storage), aligned for any type, valid until it is released or
// the thread has ended. Asked for at most once per thread. Null when the
// system has none. Does not allocate through the block allocator.
inline constexpr std::size_t max_thread_storage = 1024;
void* acquire_thread_storage(std::size_t size) noexcept;

// Gives back what acquire_thread_storage returned, on the thread that asked
// for it (its exit callback included).
void release_thread_storage(void* storage) noexcept;

// Tells the system that the caller is about to fill `size` bytes at
// `address` front to back, so that fewer and larger pages may serve them
// (on Linux: the whole transparent huge pages inside the range are asked
// for; elsewhere nothing happens). A hint only: contents, protection and
// ownership of the range do not change, and a system that declines changes
// nothing. `address` may be anywhere in memory the caller owns.
void advise_filled_in_order(void* address, std::size_t size) noexcept;

// Writes `size` bytes to the standard error stream, unbuffered and without
// allocating: the allocator reports a failed consistency check with it just
// before it ends the process.
void write_to_standard_error(const char* text, std::size_t size) noexcept;

// ---------------------------------------------------------------------------
// System memory, in whole regions. A region is mapped in one piece, readable
// and writable, zero-filled, and can only be released in one piece:
// releasing part of a region, or two regions with one call, is refused
// instead of silently punching a hole (Windows regions behave so by
// themselves; the Linux layer keeps a registry of the regions it mapped).
// Each function returns 0 or an errno value.

struct region_info {
    void* base;        // first byte of the region
    std::size_t size;  // bytes in the region
    bool committed;    // backed by memory (always, for a region mapped here)
};

// Maps a new region of `size` bytes (a multiple of the page size) and stores
// its address in `*base`. `high` asks for a high address when the system
// offers the choice (a hint; Linux places mappings top-down already).
// ENOMEM when the system has no more memory.
int map_region(std::size_t size, bool high, void** base) noexcept;

// Describes the region that begins at `address`. Refuses (ENOENT) for an
// address where no region mapped by this layer begins.
int query_region(const void* address, region_info* info) noexcept;

// Releases the whole region that begins at `base`. EINVAL when no region
// mapped by this layer begins there.
int unmap_region(void* base) noexcept;

// Test seam: the next `count` calls of `call` fail with `error` without
// reaching the system. A count of 0 clears an armed failure.
enum class memory_call { map, query, unmap };
void fail_next_memory_calls(memory_call call, int error, unsigned count) noexcept;

}  // namespace tarvik::container::platform

#endif
