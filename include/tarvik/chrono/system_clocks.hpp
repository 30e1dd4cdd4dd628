// tarvik/chrono/system_clocks.hpp
//
// The wall clock and the steady clock.
//
//   system_clock   100 ns ticks since 1970-01-01 00:00 UTC; not steady
//   steady_clock   1 ns ticks of the monotonic counter since an arbitrary start
//
// Every clock has two `now` functions. `now()` never throws: on an operating
// system failure it returns the zero reading (debug builds first report the
// failure on standard error and abort). `now(ec)` reports a failure in `ec`
// and returns the zero reading, or throws `system_error` when `ec` is
// `tarvik::system::throw_marker()`; on success it clears `ec`. All clocks are
// stateless: every function is thread-safe and never allocates (except the
// exception on the throwing path).
#ifndef TARVIK_CHRONO_SYSTEM_CLOCKS_HPP
#define TARVIK_CHRONO_SYSTEM_CLOCKS_HPP

#include <cstdint>

#include <tarvik/chrono/config.hpp>
#include <tarvik/chrono/duration.hpp>
#include <tarvik/system/error_code.hpp>

namespace tarvik::chrono {

class TARVIK_CHRONO_DECL system_clock {
public:
    using rep = std::int64_t;
    using period = tarvik::ratio<1, 10000000>;  // 100 ns
    using duration = chrono::duration<rep, period>;
    using time_point = chrono::time_point<system_clock>;
    static constexpr bool is_steady = false;

    // system_clock::now()
    //
    // The wall time as 100 ns ticks since 1970-01-01 00:00 UTC. Cannot fail.
    static time_point now() noexcept;

    // system_clock::now(ec)
    //
    // As now(); clears `ec` unless it is the throw marker. Never throws.
    static time_point now(system::error_code& ec);

    // Whole seconds since 1970 of `t`, truncated toward zero.
    static std::int64_t to_time_t(time_point const& t) noexcept;

    // The reading `t` seconds after 1970. `t * 10000000` must fit in 64 bits.
    static time_point from_time_t(std::int64_t t) noexcept;
};

class TARVIK_CHRONO_DECL steady_clock {
public:
    using rep = std::int64_t;
    using period = tarvik::ratio<1, 1000000000>;  // 1 ns
    using duration = chrono::duration<rep, period>;
    using time_point = chrono::time_point<steady_clock>;
    static constexpr bool is_steady = true;

    // steady_clock::now()
    //
    // Reads the monotonic counter, in nanoseconds. A failed counter read is
    // retried at once, up to 4 reads in all. On failure returns the zero
    // reading. Never throws.
    static time_point now() noexcept;

    // steady_clock::now(ec)
    //
    // Reads the monotonic counter once. On failure stores the error in `ec`
    // (or throws `system_error` with the text "chrono::steady_clock" when `ec`
    // is `throw_marker()`) and returns the zero reading. An unavailable
    // counter frequency reports the system's value for an unsupported
    // request (ENOTSUP on POSIX systems), whatever the frequency query said.
    static time_point now(system::error_code& ec);
};

}  // namespace tarvik::chrono

#endif  // TARVIK_CHRONO_SYSTEM_CLOCKS_HPP
