// Test helper: runs a call with errno preset to a marker value and reports
// what errno became, so that "left unchanged" is told apart from "cleared".
#ifndef TARVIK_MATH_TEST_ERRNO_PROBE_HPP
#define TARVIK_MATH_TEST_ERRNO_PROBE_HPP

#include <cerrno>
#include <cmath>
#include <limits>
#include <utility>

namespace tarvik_math_test {

inline constexpr double inf = std::numeric_limits<double>::infinity();
inline constexpr double quiet_nan = std::numeric_limits<double>::quiet_NaN();

// An errno value no math function ever sets.
inline constexpr int untouched = EINTR;

template <class R>
struct probed {
    R value;
    int error;  // errno after the call; `untouched` when nothing was reported
};

template <class F>
auto probe(F&& call) {
    errno = untouched;
    auto value = std::forward<F>(call)();
    return probed<decltype(value)>{value, errno};
}

// Bitwise identity of floating values, NaNs and signed zeros included.
template <class T>
bool same_value(T a, T b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

}  // namespace tarvik_math_test

#endif
