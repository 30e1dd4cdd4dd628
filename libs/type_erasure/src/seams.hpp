// The test seams shared by the platform files.
#ifndef TARVIK_LIBS_TYPE_ERASURE_SRC_SEAMS_HPP
#define TARVIK_LIBS_TYPE_ERASURE_SRC_SEAMS_HPP

#include "platform.hpp"

namespace tarvik::type_erasure::detail::platform {

// Tells the observer, if any.
void report(event what, std::intptr_t value) noexcept;
// The failure planted by `fail_next_creation`, once; 0 when none.
int take_creation_failure() noexcept;

}  // namespace tarvik::type_erasure::detail::platform

#endif
