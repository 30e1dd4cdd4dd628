// The long double elementary functions the algorithms build on, and the
// precision they run at, on Windows.
//
// The C run-time's long double pow is tens to thousands of ulps off where
// the exponent is large, and its exp has no subnormal results: the library
// uses its own exponential, logarithm and power (exp_log_long_double.hpp),
// carried in twice the precision. Its exact helpers (floor, frexp, ldexp,
// sqrt) are accurate and stay. (Its sine and cosine, the x87 instructions,
// are not used: see runtime_functions.hpp.)
//
// Windows may start a thread with the x87 unit at 53-bit precision, where
// every long double operation rounds to a double's significand: the
// exported long double functions switch the precision control to 64 bits
// for their evaluation when it is not set, and put the caller's control
// word back before they return.
#ifndef TARVIK_MATH_SRC_WIN32_LONG_DOUBLE_RUNTIME_HPP
#define TARVIK_MATH_SRC_WIN32_LONG_DOUBLE_RUNTIME_HPP

#include <cmath>

#include "../exp_log_long_double.hpp"

namespace tarvik::math::detail::long_double_runtime {

inline long double exp(long double x) noexcept { return own::exp(x); }
inline long double log(long double x) noexcept { return own::log(x); }
inline long double pow(long double x, long double y) noexcept { return own::pow(x, y); }
// e^x - 1 for |x| > 1/2: rounded once where e^x keeps the pair's bits
// through the subtraction; beyond, 1 is below e^x's last bit or e^x below
// 1's, and the plain difference is as good.
inline long double exp_minus_one(long double x) noexcept {
    constexpr long double pair_limit = 44;  // 64 ln 2 keeps the scaling one step
    if (std::fabs(x) < pair_limit) return own::exp_minus_one(x);
    return own::exp(x) - 1;
}

namespace x87 {
// Precision control, bits 8 and 9 of the control word: 11 = 64 bits.
inline constexpr unsigned short precision_field = 0x300;
inline constexpr unsigned short extended_precision = 0x300;

inline unsigned short control_word() noexcept {
    unsigned short w;
    __asm__ volatile("fnstcw %0" : "=m"(w));
    return w;
}
inline void set_control_word(unsigned short w) noexcept { __asm__ volatile("fldcw %0" : : "m"(w)); }

// Ties v to the surrounding control-word changes: the compiler must treat v
// as written here, so no arithmetic on it moves across.
template <class V>
void order_after_control_word(V& v) noexcept {
    __asm__ volatile("" : "+m"(v));
}
}  // namespace x87

// f(args...) with the x87 unit at 64-bit precision: set for the call when
// the calling thread runs at less, and the caller's control word (rounding
// and exception masks included) restored afterwards.
template <class F, class... A>
auto at_extended_precision(F f, A... args) noexcept {
    const unsigned short saved = x87::control_word();
    const bool switch_precision = (saved & x87::precision_field) != x87::extended_precision;
    if (switch_precision) {
        x87::set_control_word(
            static_cast<unsigned short>((saved & ~x87::precision_field) | x87::extended_precision));
    }
    (x87::order_after_control_word(args), ...);
    auto result = f(args...);
    x87::order_after_control_word(result);
    if (switch_precision) x87::set_control_word(saved);
    return result;
}

}  // namespace tarvik::math::detail::long_double_runtime

#endif
