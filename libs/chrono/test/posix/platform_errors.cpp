/*
 * Defines the not-supported error the clock tests expect: ENOTSUP here.
 */
#include "../platform_errors.hpp"

#include <cerrno>

namespace platform_errors {
const int not_supported = ENOTSUP;
}  // namespace platform_errors
