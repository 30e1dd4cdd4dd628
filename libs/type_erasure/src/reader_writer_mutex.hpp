// The registry's reader-writer lock: one packed state word changed only by
// compare-and-exchange, and a pair of semaphores for sleeping.
//
// State word (bit 0 least significant):
//
//   31               30..24            23   22              21..11             10..0
//   [writer_pending | writers_waiting | 0 | writer_active | readers_waiting | reader_count]
//
// reader_count     readers holding the lock (at most 2047)
// readers_waiting  readers asleep on the wake semaphore (at most 2047)
// writer_active    a writer holds the lock
// writers_waiting  writers asleep on both semaphores (at most 127)
// writer_pending   a writer waits: new readers must wait too
//
// Invariant: writer_active implies reader_count == 0.
// Invariant: each count in the word stands for one sleep that a later
//            release pays for: readers_waiting units of the wake semaphore,
//            and per writer one unit of each semaphore.
#ifndef TARVIK_LIBS_TYPE_ERASURE_SRC_READER_WRITER_MUTEX_HPP
#define TARVIK_LIBS_TYPE_ERASURE_SRC_READER_WRITER_MUTEX_HPP

#include <atomic>
#include <cstdint>

#include "platform.hpp"

namespace tarvik::type_erasure::detail {

// The fields of the state word, with their limits.
struct rw_state {
    static constexpr std::uint32_t reader_count_shift = 0;
    static constexpr std::uint32_t readers_waiting_shift = 11;
    static constexpr std::uint32_t writer_active_bit = 1u << 22;
    static constexpr std::uint32_t writers_waiting_shift = 24;
    static constexpr std::uint32_t writer_pending_bit = 1u << 31;

    static constexpr std::uint32_t max_readers = 2047;         // 11 bits
    static constexpr std::uint32_t max_writers_waiting = 127;  // 7 bits

    static constexpr std::uint32_t reader_count_mask = max_readers << reader_count_shift;
    static constexpr std::uint32_t readers_waiting_mask = max_readers << readers_waiting_shift;
    static constexpr std::uint32_t writers_waiting_mask = max_writers_waiting << writers_waiting_shift;

    static constexpr std::uint32_t reader_count(std::uint32_t s) {
        return (s & reader_count_mask) >> reader_count_shift;
    }
    static constexpr std::uint32_t readers_waiting(std::uint32_t s) {
        return (s & readers_waiting_mask) >> readers_waiting_shift;
    }
    static constexpr std::uint32_t writers_waiting(std::uint32_t s) {
        return (s & writers_waiting_mask) >> writers_waiting_shift;
    }
    static constexpr bool writer_active(std::uint32_t s) { return (s & writer_active_bit) != 0; }
    static constexpr bool writer_pending(std::uint32_t s) { return (s & writer_pending_bit) != 0; }
};
static_assert((rw_state::reader_count_mask | rw_state::readers_waiting_mask | rw_state::writer_active_bit |
               rw_state::writers_waiting_mask | rw_state::writer_pending_bit) == 0xFF7FFFFFu,
              "the fields tile the word but bit 23");

// Readers share, a writer excludes; a waiting writer keeps new readers out,
// so a stream of readers cannot starve it. Not recursive. Thread-safe.
class reader_writer_mutex {
public:
    // Throws thread_resource_error when a semaphore cannot be created.
    reader_writer_mutex();
    ~reader_writer_mutex();
    reader_writer_mutex(const reader_writer_mutex&) = delete;
    reader_writer_mutex& operator=(const reader_writer_mutex&) = delete;

    // Exclusive. Throws lock_error (0) when 127 writers already wait.
    void lock();
    void unlock() noexcept;
    // Shared. Throws lock_error (0) when 2047 readers already hold or wait.
    void lock_shared();
    void unlock_shared() noexcept;

    // The state word, for tests and checks.
    std::uint32_t state() const noexcept { return state_.load(std::memory_order_relaxed); }

private:
    // Releases the semaphores for the waiters recorded in `old_state`.
    void wake_waiters(std::uint32_t old_state) noexcept;

    std::atomic<std::uint32_t> state_{0};
    platform::semaphore_pair* semaphores_ = nullptr;  // wake and writer semaphores
};

}  // namespace tarvik::type_erasure::detail

#endif  // TARVIK_LIBS_TYPE_ERASURE_SRC_READER_WRITER_MUTEX_HPP
