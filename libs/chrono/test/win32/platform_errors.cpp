#include "../platform_errors.hpp"

namespace platform_errors {
const int not_supported = 50;  // ERROR_NOT_SUPPORTED
}  // namespace platform_errors
