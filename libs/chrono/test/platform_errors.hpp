// The error values of this platform that the clock tests expect (defined in
// posix/ and win32/).
#ifndef TARVIK_LIBS_CHRONO_TEST_PLATFORM_ERRORS_HPP
#define TARVIK_LIBS_CHRONO_TEST_PLATFORM_ERRORS_HPP

namespace platform_errors {
// The error of a request the system does not support.
extern const int not_supported;
}  // namespace platform_errors

#endif  // TARVIK_LIBS_CHRONO_TEST_PLATFORM_ERRORS_HPP
