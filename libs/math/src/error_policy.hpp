// The one error policy of the math family: each kind of error sets errno and
// yields a fixed value. errno is only ever set, never cleared, so a call that
// reports nothing leaves the caller's errno untouched.
//
// Two result checks sit between the algorithms and the caller:
//  - check_result (double and long double libraries): an infinite or a
//    subnormal double result sets ERANGE and is returned unchanged;
//  - narrow_to_float (float library): the double result is rounded to float,
//    reporting overflow, underflow to zero (+0 returned) and float subnormals.
#ifndef TARVIK_MATH_SRC_ERROR_POLICY_HPP
#define TARVIK_MATH_SRC_ERROR_POLICY_HPP

#include <cerrno>
#include <cmath>
#include <limits>

namespace tarvik::math::detail {

// Domain error: argument outside the domain, or a NaN where a number is due.
template <class T> T domain_error() noexcept {
  errno = EDOM;
  return std::numeric_limits<T>::quiet_NaN();
}

// Pole error (gamma functions at their poles): reported like a domain error.
template <class T> T pole_error() noexcept { return domain_error<T>(); }

// Overflow: an infinity with the sign of the true result.
template <class T> T overflow_error(bool negative) noexcept {
  errno = ERANGE;
  const T inf = std::numeric_limits<T>::infinity();
  return negative ? -inf : inf;
}

// Underflow of a computed result to zero: +0, whatever the true sign.
template <class T> T underflow_error() noexcept {
  errno = ERANGE;
  return T(0);
}

// A subnormal result is reported and handed back as it is.
template <class T> T subnormal_result(T r) noexcept {
  errno = ERANGE;
  return r;
}

// Rounding error with a floating result: +-largest finite value of the width.
// A NaN argument is not greater than zero and gets the negative value.
template <class T, class A> T rounding_error(A x) noexcept {
  errno = ERANGE;
  const T largest = std::numeric_limits<T>::max();
  return x > 0 ? largest : -largest;
}

// Rounding error with an integer result: the type's maximum or minimum.
template <class I, class A> I integer_rounding_error(A x) noexcept {
  errno = ERANGE;
  return x > 0 ? std::numeric_limits<I>::max() : std::numeric_limits<I>::min();
}

// Result check of the double and long double special functions.
inline double check_result(double r) noexcept {
  const double a = std::fabs(r);
  if (a > std::numeric_limits<double>::max()) {
    errno = ERANGE;
  } else if (r != 0 && a < std::numeric_limits<double>::min()) {
    errno = ERANGE;
  }
  return r;  // NaN fails both comparisons and passes silently
}

// Message templates that name each checked float function. Under the errno
// policy they travel with the check but are never formatted or shown; they
// identify the caller for a policy that reports by message.
namespace function_name {
inline constexpr const char acosh[] = "tarvik::math::acosh<%1%>(%1%)";
inline constexpr const char asinh[] = "tarvik::math::asinh<%1%>(%1%)";
inline constexpr const char atanh[] = "tarvik::math::atanh<%1%>(%1%)";
inline constexpr const char erf[] = "tarvik::math::erf<%1%>(%1%, %1%)";
inline constexpr const char erfc[] = "tarvik::math::erfc<%1%>(%1%, %1%)";
inline constexpr const char expm1[] = "tarvik::math::expm1<%1%>(%1%)";
inline constexpr const char lgamma[] = "tarvik::math::lgamma<%1%>(%1%)";
inline constexpr const char tgamma[] = "tarvik::math::tgamma<%1%>(%1%)";
}  // namespace function_name

// Float narrowing check: the double result r of a float special function.
inline float narrow_to_float(double r, const char* /*function*/) noexcept {
  const double a = std::fabs(r);
  const float f = static_cast<float>(r);
  if (a > static_cast<double>(std::numeric_limits<float>::max())) {
    errno = ERANGE;  // rounds to nearest: may still land on the float maximum
    return f;
  }
  if (r != 0 && f == 0) return underflow_error<float>();
  if (a < static_cast<double>(std::numeric_limits<float>::min()) && f != 0) {
    return subnormal_result(f);
  }
  return f;
}

}  // namespace tarvik::math::detail

#endif
