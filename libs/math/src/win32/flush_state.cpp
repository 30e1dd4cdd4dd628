// Flush state of the calling thread, as the C run-time reports it: its
// denormal control says whether subnormal operands or results of the SSE
// arithmetic are flushed to zero.
#include "../platform.hpp"

#include <float.h>

namespace tarvik::math::detail {

bool subnormals_flushed() noexcept {
    // A zero mask reads the control word without changing it.
    return (_controlfp(0, 0) & _MCW_DN) != _DN_SAVE;
}

}  // namespace tarvik::math::detail
