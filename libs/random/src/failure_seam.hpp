// The test seam of the random sources (compiled in only with
// TARVIK_RANDOM_FAILURE_SEAM): an operation armed by fail_next() fails once
// with the armed error, on every platform layer alike.
#ifndef TARVIK_LIBS_RANDOM_SRC_FAILURE_SEAM_HPP
#define TARVIK_LIBS_RANDOM_SRC_FAILURE_SEAM_HPP

#include "platform.hpp"

namespace tarvik::random::platform::seam {

#if defined(TARVIK_RANDOM_FAILURE_SEAM)
// The error armed for `op`, disarming it; 0 when none is armed. Thread-safe.
int take_injected(operation op) noexcept;
#else
// Without the seam nothing is ever armed, and the layers' checks compile away.
constexpr int take_injected(operation) noexcept { return 0; }
#endif

}  // namespace tarvik::random::platform::seam

#endif  // TARVIK_LIBS_RANDOM_SRC_FAILURE_SEAM_HPP
