// The long double elementary functions the algorithms build on, and the
// precision they run at, on Linux: the C library's exponential, logarithm
// and power are accurate to about half an ulp, and every thread's x87 unit
// runs at 64-bit precision unless the program changes it, so both are used
// as they are.
//
// The sine and cosine are the library's own (sin_cos_long_double.hpp), as
// on Windows, where the C run-time's are the x87 instructions. The C
// library's are as accurate on the reflection's arguments; one
// implementation keeps the long double gamma functions the same code on
// every platform.
#ifndef TARVIK_MATH_SRC_POSIX_LONG_DOUBLE_RUNTIME_HPP
#define TARVIK_MATH_SRC_POSIX_LONG_DOUBLE_RUNTIME_HPP

#include <cmath>

#include "../sin_cos_long_double.hpp"

namespace tarvik::math::detail::long_double_runtime {

inline long double exp(long double x) noexcept { return std::exp(x); }
inline long double log(long double x) noexcept { return std::log(x); }
inline long double pow(long double x, long double y) noexcept { return std::pow(x, y); }
// |x| <= pi/2.
inline long double sin(long double x) noexcept { return own::sin(x); }
inline long double cos(long double x) noexcept { return own::cos(x); }
// e^x - 1 for |x| > 1/2, where the subtraction does not cancel.
inline long double exp_minus_one(long double x) noexcept { return std::exp(x) - 1; }

// f(args...) in the calling thread's x87 precision.
template <class F, class... A>
auto at_extended_precision(F f, A... args) noexcept {
    return f(args...);
}

}  // namespace tarvik::math::detail::long_double_runtime

#endif
