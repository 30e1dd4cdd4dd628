// The failure seam of the clock library's platform layer: a test names a
// query, an error value of the platform and a number of calls, and the next
// calls of that query fail with that value without asking the operating
// system. The seam exists only where the sources are compiled into a test
// program with TARVIK_CHRONO_FAILURE_SEAM defined; the shipped libraries ask
// the operating system directly and export nothing to make a clock fail.
#ifndef TARVIK_LIBS_CHRONO_SRC_PLATFORM_SEAM_HPP
#define TARVIK_LIBS_CHRONO_SRC_PLATFORM_SEAM_HPP

#if defined(TARVIK_CHRONO_FAILURE_SEAM)
#  include <atomic>
#endif

namespace tarvik::chrono::detail::seam {

enum class query : int { frequency, counter, thread_times, process_times, run_time, count_ };

#if defined(TARVIK_CHRONO_FAILURE_SEAM)

// Makes the next `calls` calls of `q` fail with `error` (a non-zero error
// value of the platform); `calls` < 0 keeps failing until clear_failures(). Thread-safe.
void inject_failure(query q, int error, int calls) noexcept;

// Disarms every query. Thread-safe.
void clear_failures() noexcept;

// Set while any query is armed, so the common path reads one flag.
extern std::atomic<bool> armed;

// The error to fail `q` with now, or 0 to ask the operating system.
int take_failure(query q) noexcept;

inline int injected_failure(query q) noexcept {
    if (__builtin_expect(!armed.load(std::memory_order_relaxed), 1)) return 0;
    return take_failure(q);
}

#else

// Without the seam every query goes to the operating system.
constexpr int injected_failure(query) noexcept { return 0; }

#endif

}  // namespace tarvik::chrono::detail::seam

#endif  // TARVIK_LIBS_CHRONO_SRC_PLATFORM_SEAM_HPP
