#include "handoff_lock.hpp"

#include "../platform.hpp"

namespace tarvik::container::detail {

void handoff_acquire_contended(spin_word& word) noexcept {
    for (unsigned i = 0; i < handoff_spins_before_sleep; ++i) {
        platform::cpu_relax();
        std::uint32_t expected = spin_free;
        if (word.load(std::memory_order_relaxed) == spin_free &&
            word.compare_exchange_weak(expected, spin_held, std::memory_order_acquire,
                                       std::memory_order_relaxed)) {
            return;
        }
    }
    // Announce a sleeper; whoever releases next wakes one. A thread that
    // takes the lock this way keeps the mark, since others may be asleep.
    while (word.exchange(handoff_held_with_sleepers, std::memory_order_acquire) != spin_free) {
        platform::wait_while_equal(word, handoff_held_with_sleepers);
    }
}

void handoff_wake(spin_word& word) noexcept { platform::wake_one(word); }

}  // namespace tarvik::container::detail
