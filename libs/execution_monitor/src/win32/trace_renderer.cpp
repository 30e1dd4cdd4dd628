// The Windows layer captures no fault traces yet, so it needs no renderer.
#include "../platform.hpp"

namespace tarvik::monitor_platform {

trace_renderer find_trace_renderer() noexcept { return nullptr; }

}  // namespace tarvik::monitor_platform
