// The spin lock that every lock of the container library is made of: the
// allocator state's lock, the global lock and the caller locks.
#ifndef TARVIK_CONTAINER_SRC_SYNC_SPIN_LOCK_HPP
#define TARVIK_CONTAINER_SRC_SYNC_SPIN_LOCK_HPP

#include <atomic>
#include <cstdint>

namespace tarvik::container::detail {

// One 32-bit word: 0 when free, 1 when held. A caller lock is such a word
// placed at the start of an allocator block.
using spin_word = std::atomic<std::uint32_t>;
static_assert(sizeof(spin_word) == 4, "a spin lock is one 32-bit word");
static_assert(spin_word::is_always_lock_free, "a spin lock needs no kernel object");

inline constexpr std::uint32_t spin_free = 0;
inline constexpr std::uint32_t spin_held = 1;

// A waiter sleeps after this many failed attempts in a row, so a lock held
// for long costs little processor time.
inline constexpr unsigned spin_attempts_before_sleep = 64;
inline constexpr unsigned spin_sleep_ms = 50;

// The contended part of spin_acquire: spins, sleeping now and then, until
// the word is taken.
void spin_acquire_contended(spin_word& word) noexcept;

// Acquires `word`; always returns with the lock held. Not recursive. The
// uncontended case is one atomic exchange, inlined.
inline void spin_acquire(spin_word& word) noexcept {
    if (word.exchange(spin_held, std::memory_order_acquire) != spin_free) spin_acquire_contended(word);
}

// Releases `word`. Only the holder writes a held word, so a release store
// publishes the holder's changes as an exchange would, without the cost of
// a locked instruction.
inline void spin_release(spin_word& word) noexcept { word.store(spin_free, std::memory_order_release); }

}  // namespace tarvik::container::detail

#endif
