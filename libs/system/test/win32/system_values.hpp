// System-category values of this platform that the platform-neutral tests use.
#ifndef TARVIK_SYSTEM_TEST_SYSTEM_VALUES_HPP
#define TARVIK_SYSTEM_TEST_SYSTEM_VALUES_HPP

namespace system_values {

// A system value whose portable condition is EACCES: Windows' "access
// denied", ERROR_ACCESS_DENIED.
constexpr int access_denied = 5;

}  // namespace system_values

#endif
