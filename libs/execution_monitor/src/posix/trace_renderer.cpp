// The stack-trace library's renderer, found by name among the objects the
// program has loaded.
#include <dlfcn.h>

#include "../platform.hpp"

namespace tarvik::monitor_platform {

trace_renderer find_trace_renderer() noexcept {
    return reinterpret_cast<trace_renderer>(dlsym(RTLD_DEFAULT, "tarvik_stacktrace_render_frames"));
}

}  // namespace tarvik::monitor_platform
