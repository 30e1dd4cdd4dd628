// tarvik/chrono/duration.hpp
//
// The vocabulary of the clocks: tick periods, durations and time points. They
// are the standard library's types, so count(), time_since_epoch(), arithmetic
// and duration_cast work as users expect.
#ifndef TARVIK_CHRONO_DURATION_HPP
#define TARVIK_CHRONO_DURATION_HPP

#include <chrono>
#include <cstdint>
#include <ratio>

namespace tarvik {

// A compile-time fraction giving a tick period in seconds.
template <std::intmax_t N, std::intmax_t D = 1>
using ratio = std::ratio<N, D>;

namespace chrono {

template <class Rep, class Period = tarvik::ratio<1>>
using duration = std::chrono::duration<Rep, Period>;

template <class Clock, class Duration = typename Clock::duration>
using time_point = std::chrono::time_point<Clock, Duration>;

using nanoseconds = std::chrono::nanoseconds;
using microseconds = std::chrono::microseconds;
using milliseconds = std::chrono::milliseconds;
using seconds = std::chrono::seconds;
using std::chrono::duration_cast;
using std::chrono::time_point_cast;

}  // namespace chrono
}  // namespace tarvik

#endif  // TARVIK_CHRONO_DURATION_HPP
