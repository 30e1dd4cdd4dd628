// The data of the lock pool: 256 cache-line entries, each with a lock and a
// list of wait states, one per address that has waiting threads.
#ifndef TARVIK_LIBS_ATOMIC_SRC_LOCK_POOL_LAYOUT_HPP
#define TARVIK_LIBS_ATOMIC_SRC_LOCK_POOL_LAYOUT_HPP

#include <cstddef>
#include <atomic>
#include <cstdint>

#include "platform.hpp"

namespace tarvik::atomics::detail::lock_pool {

constexpr std::size_t pool_size = 256;             // entries; the index is hash & index_mask
constexpr std::size_t index_mask = pool_size - 1;  // 0xFF
constexpr std::size_t cache_line_size = 64;        // one entry per line: no false sharing
constexpr std::uint32_t initial_capacity = 4;      // slots of a new list; doubles when full

// One waited-on address. Allocated alone so that its condition never moves
// while threads sleep on it.
struct wait_state {
    std::uint32_t ref_count = 0;  // threads holding it (allocate_wait_state minus free_wait_state)
    std::uint32_t index = 0;      // its slot in the list
    platform::condition cond{};   // sleepers, with the entry's lock
};

// The wait-state list: one heap block holding the two counts followed by
// `capacity` addresses and then `capacity` wait-state pointers.
//
//   [size | capacity | address[0 .. capacity) | state[0 .. capacity)]
//
// Invariant: size <= capacity.
// Invariant: address[i], i < size, are distinct and non-null; address[i],
//            i >= size, are null.
// Invariant: state[i]->index == i for i < size.
// Invariant: every non-null state[i], i >= size, has ref_count 0 (kept for
//            reuse); the non-null ones above size form a prefix.
struct list_header {
    std::uint32_t size;      // addresses that currently have wait states
    std::uint32_t capacity;  // slots
};

inline const volatile void** addresses(list_header* h) noexcept {
    return reinterpret_cast<const volatile void**>(h + 1);
}
inline wait_state** states(list_header* h) noexcept {
    return reinterpret_cast<wait_state**>(reinterpret_cast<char*>(h + 1) + h->capacity * sizeof(void*));
}
inline std::size_t list_bytes(std::uint32_t capacity) noexcept {
    return sizeof(list_header) + capacity * (sizeof(const volatile void*) + sizeof(wait_state*));
}
static_assert(sizeof(list_header) % alignof(void*) == 0, "the slots follow the counts unpadded");

// One pool entry, a cache line of its own.
//
//   [lock | m_header | free_memory | owner | padding to 64 bytes]
struct alignas(cache_line_size) lock_entry {
    platform::pool_lock lock{};       // always taken exclusively
    list_header* m_header = nullptr;  // null until first needed, or after release at exit
    bool free_memory = false;         // set at exit: free the list as soon as it empties
    // Debug builds only: the thread holding the lock through the interface
    // (its token, see lock_pool.cpp), 0 while nobody does. Atomic because an
    // unlock from a foreign thread reads it while the holder may write it.
    std::atomic<std::uintptr_t> owner{0};
};
static_assert(sizeof(lock_entry) == cache_line_size, "one lock per cache line");

// The pool itself, constant-initialised (no constructor runs).
extern lock_entry pool[pool_size];

// Walks the entry's list and checks every invariant above; returns the first
// violation's text or null. Tests call it with the entry locked.
const char* check_list(const lock_entry& entry) noexcept;

}  // namespace tarvik::atomics::detail::lock_pool

#endif  // TARVIK_LIBS_ATOMIC_SRC_LOCK_POOL_LAYOUT_HPP
