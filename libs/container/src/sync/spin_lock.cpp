#include "spin_lock.hpp"

#include "../platform.hpp"

namespace tarvik::container::detail {

void spin_acquire_contended(spin_word& word) noexcept {
    unsigned failed = 0;
    for (;;) {
        // Reading first keeps the cache line shared while the holder works;
        // only a free-looking word is worth an exchange.
        if (word.load(std::memory_order_relaxed) == spin_free &&
            word.exchange(spin_held, std::memory_order_acquire) == spin_free) {
            return;
        }
        if (++failed % spin_attempts_before_sleep == 0) platform::sleep_ms(spin_sleep_ms);
    }
}


void handoff_acquire_contended(spin_word& word) noexcept {
    for (unsigned i = 0; i < handoff_spins_before_sleep; ++i) {
        platform::cpu_relax();
        std::uint32_t expected = spin_free;
        if (word.load(std::memory_order_relaxed) == spin_free &&
            word.compare_exchange_weak(expected, spin_held, std::memory_order_acquire, std::memory_order_relaxed)) {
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
