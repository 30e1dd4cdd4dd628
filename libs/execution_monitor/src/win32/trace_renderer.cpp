// The stack-trace library's renderer, found by name among the modules the
// program has loaded (the monitor links no stack-trace library).
#include <windows.h>

#include <psapi.h>

#include "../platform.hpp"

namespace tarvik::monitor_platform {

trace_renderer find_trace_renderer() noexcept {
    constexpr DWORD most_modules = 512;
    HMODULE modules[most_modules];
    DWORD bytes = 0;
    if (!::EnumProcessModules(::GetCurrentProcess(), modules, sizeof modules, &bytes)) return nullptr;
    DWORD const count = bytes / sizeof(HMODULE) < most_modules ? bytes / sizeof(HMODULE) : most_modules;
    for (DWORD i = 0; i < count; ++i) {
        if (FARPROC const found = ::GetProcAddress(modules[i], "tarvik_stacktrace_render_frames"))
            return reinterpret_cast<trace_renderer>(reinterpret_cast<void*>(found));
    }
    return nullptr;
}

}  // namespace tarvik::monitor_platform
