/*
 * Holds the allocator's global parameters and state, sets them once under the global lock, and
 * lets heap_mallopt change them. A marker that becomes non-zero is what records that
 * initialisation has run.
 */
#include "parameters.hpp"

#include <tarvik/container/heap/parameters.hpp>

#include <cstdint>
#include <cstdlib>
#include <limits>

#include "../platform.hpp"
#include "state.hpp"

namespace tarvik::container::detail {

constinit parameters g_parameters{};
constinit spin_word g_global_lock{spin_free};
constinit malloc_state g_state{};
constinit std::atomic<char*> g_least_address{nullptr};
constinit std::atomic<char*> g_heap_end{nullptr};
constinit std::atomic<std::size_t> g_allocated_bytes{0};

namespace {
// The marker is a tick count with its low three bits cleared and bit value 8
// set, so it is never 0; nothing else about its value matters.
constexpr std::size_t marker_clear_bits = 7;
constexpr std::size_t marker_set_bit = 8;
}  // namespace

void initialise_parameters() noexcept {
    spin_acquire(g_global_lock);
    // Checked under the lock, so when two threads start at once only the first fills the fields.
    if (g_parameters.marker.load(std::memory_order_relaxed) == 0) {
        const platform::system_info info = platform::query_system_info();
        if (!is_power_of_two(info.granularity) || !is_power_of_two(info.page_size)) std::abort();
        g_parameters.granularity = info.granularity;
        g_parameters.page_size = info.page_size;
        g_parameters.direct_threshold = default_direct_threshold;
        g_parameters.trim_threshold = default_trim_threshold;
        g_state.flags = default_state_flags;
        g_state.lock.store(spin_free, std::memory_order_relaxed);
        // A tick of 1234 gives 1232 | 8 = 1240; a tick of 0 gives 8.
        const std::size_t marker =
            (static_cast<std::size_t>(platform::tick_count_ms()) & ~marker_clear_bits) | marker_set_bit;
        // Stored last with release, after every field, so a thread that reads a non-zero marker
        // with acquire sees the fields set.
        g_parameters.marker.store(marker, std::memory_order_release);
    }
    spin_release(g_global_lock);
}

}  // namespace tarvik::container::detail

namespace tarvik::container {

bool heap_global_sync_lock() noexcept {
    // Runs before the lock is taken, because initialise_parameters takes this same lock.
    detail::ensure_parameters();
    detail::spin_acquire(detail::g_global_lock);
    return true;
}

void heap_global_sync_unlock() noexcept { detail::spin_release(detail::g_global_lock); }

int heap_mallopt(int parameter, int value) noexcept {
    using detail::g_parameters;
    detail::ensure_parameters();
    // -1 stands for all ones; other values keep their 32-bit meaning.
    const std::size_t size = value == -1 ? std::numeric_limits<std::size_t>::max()
                                         : static_cast<std::size_t>(static_cast<std::uint32_t>(value));
    switch (parameter) {
        case option_trim_threshold:
            g_parameters.trim_threshold = size;
            return 1;
        case option_granularity:
            // With 4096-byte pages, 65536 is accepted, while 3000 or 2048 is refused with 0.
            if (size < g_parameters.page_size || !detail::is_power_of_two(size)) return 0;
            g_parameters.granularity = size;
            return 1;
        case option_direct_threshold:
            g_parameters.direct_threshold = size;
            g_parameters.rising_direct_threshold = 0;  // an explicit threshold stays put
            return 1;
        case option_rising_direct_threshold:
            // Reads value, not size, so any non-zero value turns it on.
            g_parameters.rising_direct_threshold = value != 0 ? 1 : 0;
            return 1;
        case option_medium_cache_bytes:
            g_parameters.medium_cache_bytes = size;
            return 1;
        case option_thread_caches:
            // Caches are off only for 0; any other value turns them on.
            g_parameters.thread_caches_off.store(value == 0, std::memory_order_relaxed);
            return 1;
        // An unknown parameter returns 0, just as a refused value does.
        default:
            return 0;
    }
}

}  // namespace tarvik::container
