// The allocator state's lock: a spin lock that hands over quickly.
#ifndef TARVIK_CONTAINER_SRC_SYNC_HANDOFF_LOCK_HPP
#define TARVIK_CONTAINER_SRC_SYNC_HANDOFF_LOCK_HPP

#include <cstdint>

#include "spin_lock.hpp"

namespace tarvik::container::detail {

// The state lock is held for the length of one allocator operation, usually
// well under a microsecond, so a waiter spins briefly and then sleeps in the
// system until the holder wakes it on release, instead of the spin lock's
// 50 ms sleeps. The word reads 0 when free, 1 when held, and 2 when held
// with a thread asleep on it (or that may be).
inline constexpr std::uint32_t handoff_held_with_sleepers = 2;
inline constexpr unsigned handoff_spins_before_sleep = 100;

// The contended part of handoff_acquire.
void handoff_acquire_contended(spin_word& word) noexcept;

// Acquires `word`; always returns with the lock held. Not recursive.
inline void handoff_acquire(spin_word& word) noexcept {
    std::uint32_t expected = spin_free;
    if (!word.compare_exchange_strong(expected, spin_held, std::memory_order_acquire,
                                      std::memory_order_relaxed)) {
        handoff_acquire_contended(word);
    }
}

// The contended part of handoff_release: wakes a sleeper.
void handoff_wake(spin_word& word) noexcept;

// Releases `word`, waking one sleeping waiter if there is one.
inline void handoff_release(spin_word& word) noexcept {
    if (word.exchange(spin_free, std::memory_order_release) == handoff_held_with_sleepers) handoff_wake(word);
}

}  // namespace tarvik::container::detail

#endif
