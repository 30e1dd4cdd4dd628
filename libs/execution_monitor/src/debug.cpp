// tarvik::debug: debugger presence, breakpoints and starting the configured
// debugger on this process.
#include <tarvik/execution_monitor/debug.hpp>

#include <cstdlib>

#include "debugger_command.hpp"
#include "platform.hpp"

namespace tarvik::debug {
namespace {

namespace platform = monitor_platform;

// The configured debugger command line (the stand-in for the registered
// just-in-time debugger of other platforms).
constexpr char debugger_variable[] = "TARVIK_DEBUGGER";

}  // namespace

bool under_debugger() noexcept {
    long tracer = 0;
    return platform::tracer_pid(&tracer) == 0 && tracer != 0;
}

void debugger_break() noexcept {
    // Without a debugger a breakpoint would end the process: it is harmless only as a no-op.
    if (under_debugger()) platform::raise_breakpoint();
}

bool attach_debugger(bool break_after_attach) noexcept {
    if (under_debugger()) return false;  // nothing to attach

    char const* const format = std::getenv(debugger_variable);
    if (format == nullptr || !detail::is_valid_debugger_format(format)) return false;

    int ready_read = -1;
    int ready_write = -1;
    if (platform::make_ready_pipe(&ready_read, &ready_write) != 0) return false;

    char command[detail::debugger_command_capacity];
    char* argv[detail::debugger_max_arguments + 1];
    if (!detail::expand_debugger_command(format, platform::process_id(), ready_write, command) ||
        detail::split_debugger_command(command, argv) == 0) {
        platform::close_ready_pipe(ready_read, ready_write);
        return false;
    }
    bool const attached = platform::start_debugger(argv, ready_read, ready_write) == platform::debugger_outcome::ready;
    if (attached && break_after_attach) debugger_break();
    return attached;
}

std::string set_debugger(unit_test::const_string, function<void(dbg_startup_info const&)>) { return {}; }

void detect_memory_leaks(bool, unit_test::const_string) noexcept {}

void break_memory_alloc(std::int32_t) noexcept {}

}  // namespace tarvik::debug
