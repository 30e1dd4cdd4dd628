// The constants of the special-function algorithms, one set per evaluation
// width. The double set serves the double library and the float library
// (which widens to double); the long double set is the same list scaled to
// the 80-bit format's 64-bit significand and 15-bit exponent.
#ifndef TARVIK_MATH_SRC_CONSTANTS_HPP
#define TARVIK_MATH_SRC_CONSTANTS_HPP

#include <limits>

namespace tarvik::math::detail {

template <class T>
struct limits;

template <>
struct limits<double> {
    static constexpr double epsilon = 0x1p-52;               // 2.220446049250313e-16
    static constexpr double root_epsilon = 0x1p-26;          // sqrt(epsilon)
    static constexpr double forth_root_epsilon = 0x1p-13;    // epsilon^(1/4)
    static constexpr double one_over_root_epsilon = 0x1p26;  // 1/sqrt(epsilon)
    // Overflow tests compare natural logarithms with 709 (ln of the largest
    // double is 709.78): a little headroom is kept deliberately.
    static constexpr double log_max_value = 709.0;
    static constexpr double reciprocal_max_value = 0x1p-1024;  // a subnormal
    static constexpr double max_value = std::numeric_limits<double>::max();
    static constexpr double min_normal = std::numeric_limits<double>::min();
    static constexpr double ln_two = 0.6931471805599453;
    static constexpr double ln_two_tail = 0x1.abc9e3b39803fp-56;  // ln 2 - (double)ln 2
    static constexpr double pi = 3.141592653589793;
    static constexpr double pi_tail = 1.2246467991473532e-16;  // pi - (double)pi
    static constexpr double euler_gamma = 0.5772156649015329;
    // Dekker's splitting factor 2^ceil(p/2) + 1: cuts a value into two halves
    // whose products are exact.
    static constexpr double splitter = 0x1p27 + 1;
};

template <>
struct limits<long double> {
    static constexpr long double epsilon = 0x1p-63L;
    static constexpr long double root_epsilon = 0x1p-32L;  // just below sqrt(2^-63)
    static constexpr long double forth_root_epsilon = 0x1p-16L;
    static constexpr long double one_over_root_epsilon = 0x1p32L;
    // ln of the largest long double is 11356.52; the same headroom as 709.
    static constexpr long double log_max_value = 11356.0L;
    static constexpr long double reciprocal_max_value = 0x1p-16384L;  // a subnormal
    static constexpr long double max_value = std::numeric_limits<long double>::max();
    static constexpr long double min_normal = std::numeric_limits<long double>::min();
    static constexpr long double ln_two = 0.693147180559945309417232121458176568L;
    static constexpr long double ln_two_tail = -0xd871319ff0342543p-130L;
    static constexpr long double pi = 3.14159265358979323846264338327950288L;
    static constexpr long double pi_tail = -5.016557612668332023557327e-20L;
    static constexpr long double euler_gamma = 0.577215664901532860606512090082402431L;
    static constexpr long double splitter = 0x1p32L + 1;
};

}  // namespace tarvik::math::detail

#endif
