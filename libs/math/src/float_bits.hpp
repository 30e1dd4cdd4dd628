// Bit-pattern views of float, double and the x87 80-bit long double, and the
// classification built on them. Nothing here raises a floating-point
// exception or touches errno.
//
//   float        [31: sign | 30..23: exponent (8) | 22..0: fraction (23)]
//   double       [63: sign | 62..52: exponent (11) | 51..0: fraction (52)]
//   long double  [79: sign | 78..64: exponent (15) | 63: integer bit |
//                 62..0: fraction (63)], in the low 10 bytes of the object
//
// For the 80-bit format "significand" below means the whole 64-bit field
// (integer bit included) when telling zero from subnormal, and the 63-bit
// fraction when telling infinity from NaN (an infinity keeps its integer bit).
#ifndef TARVIK_MATH_SRC_FLOAT_BITS_HPP
#define TARVIK_MATH_SRC_FLOAT_BITS_HPP

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace tarvik::math::detail {

struct bit_fields {
    bool sign;
    std::uint32_t exponent;      // biased exponent field
    std::uint32_t exponent_max;  // the all-ones exponent
    std::uint64_t significand;   // zero <=> zero (exponent 0) or infinity (max)
};

inline bit_fields fields_of(float x) noexcept {
    std::uint32_t u;
    std::memcpy(&u, &x, sizeof u);
    return {(u >> 31) != 0, (u >> 23) & 0xffu, 0xffu, u & 0x7fffffu};
}

inline bit_fields fields_of(double x) noexcept {
    std::uint64_t u;
    std::memcpy(&u, &x, sizeof u);
    return {(u >> 63) != 0, static_cast<std::uint32_t>((u >> 52) & 0x7ffu), 0x7ffu, u & 0xfffffffffffffull};
}

inline bit_fields fields_of(long double x) noexcept {
    static_assert(std::numeric_limits<long double>::digits == 64,
                  "the long double library expects the x87 80-bit format");
    std::uint64_t significand;
    std::uint16_t sign_exponent;
    unsigned char bytes[sizeof(long double)];
    std::memcpy(bytes, &x, sizeof bytes);
    std::memcpy(&significand, bytes, sizeof significand);
    std::memcpy(&sign_exponent, bytes + 8, sizeof sign_exponent);
    const std::uint32_t exponent = sign_exponent & 0x7fffu;
    constexpr std::uint64_t integer_bit = 1ull << 63;
    // Infinity versus NaN looks at the fraction only; zero versus subnormal at
    // the whole field.
    const std::uint64_t field = exponent == 0x7fffu ? (significand & ~integer_bit) : significand;
    return {(sign_exponent >> 15) != 0, exponent, 0x7fffu, field};
}

template <class T>
int classify_bits(T x) noexcept {
    const bit_fields f = fields_of(x);
    if (f.exponent == 0) return f.significand == 0 ? FP_ZERO : FP_SUBNORMAL;
    if (f.exponent == f.exponent_max) return f.significand == 0 ? FP_INFINITE : FP_NAN;
    return FP_NORMAL;
}

template <class T>
bool is_nan_bits(T x) noexcept {
    return classify_bits(x) == FP_NAN;
}
template <class T>
bool is_finite_bits(T x) noexcept {
    const bit_fields f = fields_of(x);
    return f.exponent != f.exponent_max;
}
template <class T>
bool is_normal_bits(T x) noexcept {
    return classify_bits(x) == FP_NORMAL;
}
template <class T>
bool sign_bit(T x) noexcept {
    return fields_of(x).sign;
}

}  // namespace tarvik::math::detail

#endif
