// Flush state of the calling thread, read from the SSE control and status
// register where the processor has one.
#include "../platform.hpp"

#include <cstdint>

#if defined(__SSE__)
#  include <xmmintrin.h>
#endif

namespace tarvik::math::detail {

namespace {
// MXCSR bits that make subnormals vanish from SSE arithmetic.
constexpr std::uint32_t mxcsr_flush_to_zero = 0x8000;     // bit 15: FTZ
constexpr std::uint32_t mxcsr_denormals_are_zero = 0x40;  // bit 6: DAZ
}  // namespace

bool subnormals_flushed() noexcept {
#if defined(__SSE__)
    return (_mm_getcsr() & (mxcsr_flush_to_zero | mxcsr_denormals_are_zero)) != 0;
#else
    // Without the SSE register the arithmetic keeps its subnormals.
    return false;
#endif
}

}  // namespace tarvik::math::detail
