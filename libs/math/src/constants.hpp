// The double constants shared by the algorithms of every width. The long
// double library runs the double algorithms, and the float library widens to
// double, so these are the only thresholds the special functions know.
#ifndef TARVIK_MATH_SRC_CONSTANTS_HPP
#define TARVIK_MATH_SRC_CONSTANTS_HPP

#include <limits>

namespace tarvik::math::detail {

inline constexpr double epsilon = 0x1p-52;              // 2.220446049250313e-16
inline constexpr double root_epsilon = 0x1p-26;         // sqrt(epsilon)
inline constexpr double forth_root_epsilon = 0x1p-13;   // epsilon^(1/4)
inline constexpr double one_over_root_epsilon = 0x1p26; // 1/sqrt(epsilon)
// Overflow tests compare natural logarithms with 709 (ln of the largest
// double is 709.78): a little headroom is kept deliberately.
inline constexpr double log_max_value = 709.0;
inline constexpr double reciprocal_max_value = 0x1p-1024;  // a subnormal
inline constexpr double max_value = std::numeric_limits<double>::max();
inline constexpr double min_normal = std::numeric_limits<double>::min();
inline constexpr double ln_two = 0.6931471805599453;
inline constexpr double pi = 3.141592653589793;
inline constexpr double euler_gamma = 0.5772156649015329;

}  // namespace tarvik::math::detail

#endif
