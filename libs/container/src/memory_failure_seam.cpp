/*
 * Keeps a count of armed failures, and the error they report, for each kind of memory call.
 * fail_next_memory_calls sets both. Each take_armed_failure consumes one failure.
 */
#include "memory_failure_seam.hpp"

#include <atomic>

namespace tarvik::container::platform {

namespace {

struct armed_failure {
    std::atomic<unsigned> count{0};
    std::atomic<int> error{0};
};
constexpr int memory_call_count = 3;  // map, query, unmap
constinit armed_failure g_failures[memory_call_count];

}  // namespace

bool take_armed_failure(memory_call call, int* error) noexcept {
    armed_failure& armed = g_failures[static_cast<int>(call)];
    unsigned left = armed.count.load(std::memory_order_relaxed);
    // On failure, compare_exchange_weak reloads left, so concurrent callers each take at most one
    // failure and the count never drops below zero.
    while (left != 0) {
        if (armed.count.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) {
            *error = armed.error.load(std::memory_order_relaxed);
            return true;
        }
    }
    return false;
}

void fail_next_memory_calls(memory_call call, int error, unsigned count) noexcept {
    armed_failure& armed = g_failures[static_cast<int>(call)];
    armed.error.store(error, std::memory_order_relaxed);
    armed.count.store(count, std::memory_order_relaxed);
}

}  // namespace tarvik::container::platform
