// The block allocator's process-wide parameters, the global lock, and their
// one-time initialisation.
#ifndef TARVIK_CONTAINER_SRC_SYNC_PARAMETERS_HPP
#define TARVIK_CONTAINER_SRC_SYNC_PARAMETERS_HPP

#include <atomic>
#include <cstddef>

#include "spin_lock.hpp"

namespace tarvik::container::detail {

inline constexpr std::size_t default_direct_threshold = 0x40000;  // 256 KiB
inline constexpr std::size_t default_trim_threshold = 0x200000;   // 2 MiB
inline constexpr std::size_t default_state_flags = 7;
// The rising direct-mapping threshold stops here: 16 / 32 MiB.
inline constexpr std::size_t max_rising_direct_threshold = std::size_t{4} * 1024 * 1024 * sizeof(void*);

// The parameters record, in the order the allocator has always kept it. The
// words are pointer-sized so that thresholds span the whole address space.
struct parameters {
    std::atomic<std::size_t> marker;  // 0 until initialised, never 0 afterwards
    std::size_t page_size;            // lower bound for the granularity
    std::size_t granularity;          // unit of every system region request
    std::size_t direct_threshold;     // smallest chunk served by its own mapping
    std::size_t trim_threshold;       // handed to the state's trim check when top is set
    // Non-zero when freeing a directly mapped chunk raises the direct-mapping
    // threshold to that chunk's size (and the trim threshold to twice it).
    // Changed under the state lock once the heap is in use.
    std::size_t rising_direct_threshold;
    // Bytes of medium blocks each thread's cache may keep (see
    // heap/medium_cache.hpp); 0 keeps them out of the caches.
    std::size_t medium_cache_bytes;
    // Set by option_thread_caches 0: no thread sets up a cache from then on.
    std::atomic<bool> thread_caches_off;
};

// Both start zeroed when the library is loaded (constant initialisation).
extern parameters g_parameters;
extern spin_word g_global_lock;

// Runs the initialisation under the global lock unless it has run already.
// Ends the process when the system's page size or granularity is not a power
// of two. Must not be called with the global lock or the state lock held.
void initialise_parameters() noexcept;

inline void ensure_parameters() noexcept {
    if (g_parameters.marker.load(std::memory_order_acquire) == 0) initialise_parameters();
}

inline constexpr bool is_power_of_two(std::size_t value) noexcept {
    return value != 0 && (value & (value - 1)) == 0;
}

}  // namespace tarvik::container::detail

#endif
