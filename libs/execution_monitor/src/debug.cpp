// tarvik::debug: debugger presence, breakpoints and starting the configured
// debugger on this process.
#include <tarvik/execution_monitor/debug.hpp>

#include "debugger_command.hpp"
#include "platform.hpp"

namespace tarvik::debug {
namespace {

namespace platform = monitor_platform;

static_assert(platform::debugger_command_size == detail::debugger_command_capacity);

}  // namespace

bool under_debugger() noexcept {
    long tracer = 0;
    return platform::tracer_pid(&tracer) == 0 && tracer != 0;
}

void debugger_break() noexcept {
    // Without a debugger the system may offer to start one; where it cannot,
    // a breakpoint would end the process, so the break is then a no-op.
    if (!under_debugger() && !platform::offer_breakpoint_to_system()) return;
    platform::raise_breakpoint();
}

bool attach_debugger(bool break_after_attach) noexcept {
    if (under_debugger()) return false;  // nothing to attach

    // The configured command is checked before anything is started: it is
    // used as a format, so it may hold nothing but the two numbers it is given.
    char format[detail::debugger_command_capacity];
    if (!platform::read_debugger_template(format) || !detail::is_valid_debugger_format(format)) return false;

    int ready_read = -1;
    int ready_write = -1;
    if (platform::make_ready_pipe(&ready_read, &ready_write) != 0) return false;

    char command[detail::debugger_command_capacity];
    if (!detail::expand_debugger_command(format, platform::process_id(), ready_write, command)) {
        platform::close_ready_pipe(ready_read, ready_write);
        return false;
    }
    bool const attached =
        platform::start_debugger(command, ready_read, ready_write) == platform::debugger_outcome::ready;
    if (attached && break_after_attach) debugger_break();
    return attached;
}

std::string set_debugger(unit_test::const_string, function<void(dbg_startup_info const&)>) { return {}; }

void detect_memory_leaks(bool, unit_test::const_string) noexcept {}

void break_memory_alloc(std::int32_t) noexcept {}

}  // namespace tarvik::debug
