// A count that one thread changes and any thread may read: the figures of a
// thread's cache, which the statistics read from other threads. Reads and
// writes are single relaxed loads and stores (plain moves on x86), so the
// owner's fast paths cost what a plain integer costs, and a reader sees
// some value the owner wrote, never a torn one.
#ifndef TARVIK_CONTAINER_SRC_HEAP_OWNED_COUNTER_HPP
#define TARVIK_CONTAINER_SRC_HEAP_OWNED_COUNTER_HPP

#include <atomic>

namespace tarvik::container::detail {

template <typename T>
class owned_counter {
public:
    constexpr owned_counter() noexcept = default;
    constexpr owned_counter(T value) noexcept : value_(value) {}  // NOLINT: reads as the number it holds
    owned_counter(const owned_counter&) = delete;
    owned_counter& operator=(const owned_counter&) = delete;

    // Any thread.
    operator T() const noexcept { return value_.load(std::memory_order_relaxed); }

    // The owner only.
    owned_counter& operator=(T value) noexcept {
        value_.store(value, std::memory_order_relaxed);
        return *this;
    }
    owned_counter& operator+=(T d) noexcept { return *this = static_cast<T>(T(*this) + d); }
    owned_counter& operator-=(T d) noexcept { return *this = static_cast<T>(T(*this) - d); }
    owned_counter& operator++() noexcept { return *this += T{1}; }
    owned_counter& operator--() noexcept { return *this -= T{1}; }

private:
    std::atomic<T> value_{};
};

}  // namespace tarvik::container::detail

#endif
