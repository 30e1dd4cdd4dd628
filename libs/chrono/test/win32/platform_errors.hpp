// The error values of this platform that the clock tests expect.
#ifndef TARVIK_LIBS_CHRONO_TEST_PLATFORM_ERRORS_HPP
#define TARVIK_LIBS_CHRONO_TEST_PLATFORM_ERRORS_HPP

namespace platform_errors {
// The error of a request the system does not support (ERROR_NOT_SUPPORTED).
inline constexpr int not_supported = 50;
}  // namespace platform_errors

#endif  // TARVIK_LIBS_CHRONO_TEST_PLATFORM_ERRORS_HPP
