// The failure seam of the clock library's platform layer: a test names a
// query, an error value of the platform and a number of calls, and the next calls of that
// query fail with that value without asking the operating system. The
// library exports the two control functions for its tests; production code
// never arms the seam, and an unarmed seam costs one relaxed load per query.
#ifndef TARVIK_LIBS_CHRONO_SRC_PLATFORM_SEAM_HPP
#define TARVIK_LIBS_CHRONO_SRC_PLATFORM_SEAM_HPP

#include <atomic>

#include <tarvik/chrono/config.hpp>

namespace tarvik::chrono::detail::seam {

enum class query : int { frequency, counter, thread_times, process_times, run_time, count_ };

// Makes the next `calls` calls of `q` fail with `error` (a non-zero error
// value of the platform); `calls` < 0 keeps failing until clear_failures(). Thread-safe.
TARVIK_CHRONO_DECL void inject_failure(query q, int error, int calls) noexcept;

// Disarms every query. Thread-safe.
TARVIK_CHRONO_DECL void clear_failures() noexcept;

// Set while any query is armed, so the common path reads one flag.
extern std::atomic<bool> armed;

// The error to fail `q` with now, or 0 to ask the operating system.
int take_failure(query q) noexcept;

inline int injected_failure(query q) noexcept {
    if (__builtin_expect(!armed.load(std::memory_order_relaxed), 1)) return 0;
    return take_failure(q);
}

}  // namespace tarvik::chrono::detail::seam

#endif  // TARVIK_LIBS_CHRONO_SRC_PLATFORM_SEAM_HPP
