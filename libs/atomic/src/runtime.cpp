// The parts of the lock pool's platform contract that the C run-time library
// gives on every system (heap blocks, exit-time registration), and the test
// seams shared by the platform layers.
#include "platform.hpp"

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace tarvik::atomics::detail::platform {
namespace {
std::atomic<int> failing_allocations{0};
std::atomic<bool> wait_functions_hidden{false};
}  // namespace

bool allocation_should_fail() noexcept {
    int n = failing_allocations.load(std::memory_order_relaxed);
    while (n > 0) {
        if (failing_allocations.compare_exchange_weak(n, n - 1, std::memory_order_relaxed)) return true;
    }
    return false;
}

void* allocate(std::size_t bytes) noexcept {
    if (allocation_should_fail()) return nullptr;
    return std::malloc(bytes);
}
void release(void* block) noexcept { std::free(block); }

int at_exit(void (*routine)()) noexcept { return std::atexit(routine) == 0 ? 0 : ENOMEM; }

void fail_next_allocations(int count) noexcept {
    failing_allocations.store(count, std::memory_order_relaxed);
}
void hide_address_wait_functions(bool hidden) noexcept {
    wait_functions_hidden.store(hidden, std::memory_order_relaxed);
}
bool address_wait_functions_hidden() noexcept {
    return wait_functions_hidden.load(std::memory_order_relaxed);
}

}  // namespace tarvik::atomics::detail::platform
