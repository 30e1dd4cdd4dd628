// One-time publication of the system's address-waiting functions.
#include <atomic>

#include "platform.hpp"

namespace tarvik::atomics::detail {

namespace {
// The three states of the once flag.
constexpr unsigned char flag_done = 0;
constexpr unsigned char flag_running = 1;
constexpr unsigned char flag_initial = 2;
}  // namespace

once_flag wait_functions_once_flag = {flag_initial};
wait_on_address_t wait_on_address = nullptr;
wake_by_address_t wake_by_address_single = nullptr;
wake_by_address_t wake_by_address_all = nullptr;

void initialize_wait_functions() noexcept {
    std::atomic_ref<unsigned char> flag(wait_functions_once_flag.m_flag);
    unsigned char state = flag.load(std::memory_order_acquire);
    for (;;) {
        if (state == flag_initial) {
            if (flag.compare_exchange_strong(state, flag_running, std::memory_order_acquire)) break;
            continue;  // `state` now holds what another thread left there
        }
        if (state != flag_running) return;
        platform::yield();
        state = flag.load(std::memory_order_acquire);
    }

    wait_on_address_t wait = nullptr;
    wake_by_address_t wake_single = nullptr;
    wake_by_address_t wake_all = nullptr;
    // All three or none: a caller that finds `wait_on_address` may use the wakes.
    if (platform::find_address_wait_functions(&wait, &wake_single, &wake_all) && wait && wake_single &&
        wake_all) {
        wait_on_address = wait;
        wake_by_address_single = wake_single;
        wake_by_address_all = wake_all;
    }
    // The pointers are written before this release store; a reader that sees
    // 0 with acquire sees them.
    flag.store(flag_done, std::memory_order_release);
}

}  // namespace tarvik::atomics::detail
