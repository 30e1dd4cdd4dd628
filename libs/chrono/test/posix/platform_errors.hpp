// The error values of this platform that the clock tests expect.
#ifndef TARVIK_LIBS_CHRONO_TEST_PLATFORM_ERRORS_HPP
#define TARVIK_LIBS_CHRONO_TEST_PLATFORM_ERRORS_HPP

#include <cerrno>

namespace platform_errors {
// The error of a request the system does not support.
inline constexpr int not_supported = ENOTSUP;
}  // namespace platform_errors

#endif  // TARVIK_LIBS_CHRONO_TEST_PLATFORM_ERRORS_HPP
