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

}  // namespace tarvik::container::detail
