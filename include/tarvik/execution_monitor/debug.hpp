// tarvik/execution_monitor/debug.hpp
//
// Debugger utilities: is a debugger attached, a breakpoint that is harmless
// without one, and starting the configured debugger on the running process.
//
// The debugger to start is configured by the environment variable
// TARVIK_DEBUGGER: a command line in which "%d" (or another integer
// conversion: i, u, x, X, o with optional flags and a width under 200) takes, in order,
// the process id and the number of a file descriptor the debugger inherits,
// and "%%" gives a percent sign. For example
//
//   TARVIK_DEBUGGER='my-debugger --attach %d --ready-fd %d'
//
// The debugger signals that it is ready by writing one byte to that
// descriptor (or simply by attaching). The command line is split at blanks
// (double quotes group words) and started without a shell.
#ifndef TARVIK_EXECUTION_MONITOR_DEBUG_HPP
#define TARVIK_EXECUTION_MONITOR_DEBUG_HPP

#include <cstdint>
#include <string>

#include <tarvik/execution_monitor/basic_cstring.hpp>
#include <tarvik/execution_monitor/config.hpp>
#include <tarvik/execution_monitor/function.hpp>

namespace tarvik::debug {

// What a debugger starter would receive. This build never starts a debugger
// through a starter, so the record is never built.
struct dbg_startup_info {
    long pid;                // process to attach to
    bool break_or_continue;  // break right after attaching
    unit_test::const_string binary_path;
    unit_test::const_string display;
    unit_test::const_string init_done_lock;
};

// True when a tracer (debugger) is attached to this process. Reads
// /proc/self/status; false when it cannot be read. Thread-safe; never throws.
TARVIK_PRG_EXEC_MONITOR_DECL bool under_debugger() noexcept;

// Stops in the debugger when one is attached (raises SIGTRAP); does nothing
// otherwise. Thread-safe; never throws.
TARVIK_PRG_EXEC_MONITOR_DECL void debugger_break() noexcept;

// Starts the debugger configured by TARVIK_DEBUGGER on this process and
// waits until it has attached. Returns true when the debugger signalled its
// ready descriptor or attached as tracer; false when a debugger is already
// attached, the variable is unset or invalid (anything but at most two
// integer conversions and "%%", or an expansion of 200 characters or more),
// the program cannot be started, or it exits before it is ready. With
// `break_after_attach` it then calls `debugger_break()`. Blocks the calling
// thread; no descriptor stays open afterwards. Never throws.
TARVIK_PRG_EXEC_MONITOR_DECL bool attach_debugger(bool break_after_attach = true) noexcept;

// No effect in this build; returns an empty string. Thread-safe; never
// throws in this build.
TARVIK_PRG_EXEC_MONITOR_DECL std::string set_debugger(unit_test::const_string dbg_id,
                                                      function<void(dbg_startup_info const&)> s = {});

// No effect in this build.
TARVIK_PRG_EXEC_MONITOR_DECL void detect_memory_leaks(bool enable,
                                                      unit_test::const_string leak_report_file = {}) noexcept;

// No effect in this build.
TARVIK_PRG_EXEC_MONITOR_DECL void break_memory_alloc(std::int32_t allocation_number) noexcept;

}  // namespace tarvik::debug

#endif  // TARVIK_EXECUTION_MONITOR_DEBUG_HPP
