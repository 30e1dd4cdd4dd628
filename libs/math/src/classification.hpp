// The exported classification templates of tarvik::math::tr1; each width's
// library instantiates them for its own type.
#ifndef TARVIK_MATH_SRC_CLASSIFICATION_HPP
#define TARVIK_MATH_SRC_CLASSIFICATION_HPP

#include <tarvik/math/c99.hpp>

#include "float_bits.hpp"

namespace tarvik::math::tr1 {

template <class T>
int fpclassify(T x) {
    return detail::classify_bits(x);
}
template <class T>
bool isfinite(T x) {
    return detail::is_finite_bits(x);
}
template <class T>
bool isinf(T x) {
    return detail::classify_bits(x) == FP_INFINITE;
}
template <class T>
bool isnan(T x) {
    return detail::is_nan_bits(x);
}
template <class T>
bool isnormal(T x) {
    return detail::is_normal_bits(x);
}
template <class T>
bool signbit(T x) {
    return detail::sign_bit(x);
}

}  // namespace tarvik::math::tr1

// Instantiates the six templates for one type, with their exported names.
#define TARVIK_MATH_INSTANTIATE_CLASSIFICATION(T)                    \
  template TARVIK_MATH_DECL int tarvik::math::tr1::fpclassify<T>(T); \
  template TARVIK_MATH_DECL bool tarvik::math::tr1::isfinite<T>(T);  \
  template TARVIK_MATH_DECL bool tarvik::math::tr1::isinf<T>(T);     \
  template TARVIK_MATH_DECL bool tarvik::math::tr1::isnan<T>(T);     \
  template TARVIK_MATH_DECL bool tarvik::math::tr1::isnormal<T>(T);  \
  template TARVIK_MATH_DECL bool tarvik::math::tr1::signbit<T>(T)

#endif
