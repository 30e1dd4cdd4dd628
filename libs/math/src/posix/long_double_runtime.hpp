// The long double elementary functions the algorithms build on, and the
// precision they run at, on Linux: the C library's exponential, logarithm
// and power are accurate to about half an ulp, and every thread's x87 unit
// runs at 64-bit precision unless the program changes it, so both are used
// as they are.
#ifndef TARVIK_MATH_SRC_POSIX_LONG_DOUBLE_RUNTIME_HPP
#define TARVIK_MATH_SRC_POSIX_LONG_DOUBLE_RUNTIME_HPP

#include <cmath>

namespace tarvik::math::detail::long_double_runtime {

inline long double exp(long double x) noexcept { return std::exp(x); }
inline long double log(long double x) noexcept { return std::log(x); }
inline long double pow(long double x, long double y) noexcept { return std::pow(x, y); }
// e^x - 1 for |x| > 1/2, where the subtraction does not cancel.
inline long double exp_minus_one(long double x) noexcept { return std::exp(x) - 1; }

// f(args...) in the calling thread's x87 precision.
template <class F, class... A>
auto at_extended_precision(F f, A... args) noexcept {
    return f(args...);
}

}  // namespace tarvik::math::detail::long_double_runtime

#endif
