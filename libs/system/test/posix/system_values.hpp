// System-category values of this platform that the platform-neutral tests use.
#ifndef TARVIK_SYSTEM_TEST_SYSTEM_VALUES_HPP
#define TARVIK_SYSTEM_TEST_SYSTEM_VALUES_HPP

#include <cerrno>

namespace system_values {

// A system value whose portable condition is EACCES: on POSIX, EACCES itself.
constexpr int access_denied = EACCES;

}  // namespace system_values

#endif
