// The test seam of the memory part of the platform contract, shared by every
// platform layer: armed failures are taken here before a layer reaches the
// system.
#ifndef TARVIK_CONTAINER_SRC_MEMORY_FAILURE_SEAM_HPP
#define TARVIK_CONTAINER_SRC_MEMORY_FAILURE_SEAM_HPP

#include "platform.hpp"

namespace tarvik::container::platform {

// True, with `*error` set, when fail_next_memory_calls() wants this call to
// fail; consumes one armed failure. Thread-safe, never throws.
bool take_armed_failure(memory_call call, int* error) noexcept;

}  // namespace tarvik::container::platform

#endif
