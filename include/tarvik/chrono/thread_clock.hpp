// tarvik/chrono/thread_clock.hpp
//
// `thread_clock`: the user plus kernel CPU time of the calling thread, in
// nanoseconds (100 ns resolution or coarser, as the system counts it).
// Failure rules as in system_clocks.hpp; context text "chrono::thread_clock".
#ifndef TARVIK_CHRONO_THREAD_CLOCK_HPP
#define TARVIK_CHRONO_THREAD_CLOCK_HPP

#include <cstdint>

#include <tarvik/chrono/config.hpp>
#include <tarvik/chrono/duration.hpp>
#include <tarvik/system/error_code.hpp>

namespace tarvik::chrono {

class TARVIK_CHRONO_DECL thread_clock {
public:
    using rep = std::int64_t;
    using period = tarvik::ratio<1, 1000000000>;
    using duration = chrono::duration<rep, period>;
    using time_point = chrono::time_point<thread_clock>;
    static constexpr bool is_steady = true;

    // The calling thread's CPU time; the zero reading on failure. Never throws.
    static time_point now() noexcept;
    // As now(); reports a failure in `ec` or throws for the throw marker.
    static time_point now(system::error_code& ec);
};

}  // namespace tarvik::chrono

#endif  // TARVIK_CHRONO_THREAD_CLOCK_HPP
