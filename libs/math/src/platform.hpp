// The math libraries' contract with the processor state they read.
//
// Only the neighbour functions look at the floating-point environment: the
// smallest step away from zero must be a value that survives in the calling
// thread's current mode. Nothing here changes the environment.
#ifndef TARVIK_MATH_SRC_PLATFORM_HPP
#define TARVIK_MATH_SRC_PLATFORM_HPP

namespace tarvik::math::detail {

// True when the calling thread flushes subnormal results to zero or treats
// subnormal operands as zero in its float and double arithmetic (on x86: the
// flush-to-zero or denormals-are-zero bit of the SSE control register).
// Never fails; reads only the calling thread's state.
bool subnormals_flushed() noexcept;

}  // namespace tarvik::math::detail

#endif
