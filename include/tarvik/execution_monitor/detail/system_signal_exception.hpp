// tarvik/execution_monitor/detail/system_signal_exception.hpp
//
// The record of one caught fault. The monitor's guarded call creates it
// zeroed, the fault filter decides whether a fault is taken and fills it, and
// the guarded call then throws a copy as an ordinary exception, which
// `execute` turns into the report of the fault table.
#ifndef TARVIK_EXECUTION_MONITOR_DETAIL_SYSTEM_SIGNAL_EXCEPTION_HPP
#define TARVIK_EXECUTION_MONITOR_DETAIL_SYSTEM_SIGNAL_EXCEPTION_HPP

#include <cstddef>
#include <cstdint>

#include <tarvik/execution_monitor/config.hpp>
#include <tarvik/execution_monitor/detail/fault_codes.hpp>

namespace tarvik {
class execution_monitor;
}

namespace tarvik::detail {

struct TARVIK_PRG_EXEC_MONITOR_DECL system_signal_exception {
    explicit system_signal_exception(execution_monitor* guarded) noexcept : monitor(guarded) {}

    // Decides what happens to a fault with `code` and its details:
    //  - a throw expression's code, and, while the monitor does not catch
    //    system errors, everything but floating-point faults (and those too
    //    when it traps none): continue_search;
    //  - with `auto_start_debugger`, a debugger that attaches: the monitor
    //    stops catching system errors for good, continue_execution;
    //  - otherwise the fault is recorded here: execute_handler.
    // Async-signal-safe except when it starts a debugger.
    int filter(std::uint32_t code, fault_information const& details) noexcept;

    // Throws the `execution_exception` of the fault table for this record.
    // When a trace of the faulting thread was captured (`trace_size` not 0),
    // the text goes on with it: a newline, "stack trace of the faulting
    // thread:", and one numbered line per frame, rendered now by the
    // stack-trace library the program has loaded (addresses only when it has
    // none).
    [[noreturn]] void report() const;

    // Room for the trace of a faulting thread: frames beyond it are dropped.
    static constexpr std::size_t trace_capacity = 64;

    execution_monitor* monitor;     // whose run is guarded (not owned)
    std::uint32_t fault_code = 0;   // 0 until a fault is recorded
    void* fault_address = nullptr;  // the inaccessible address of an access violation
    bool read_access = false;       // the access violation was a read
    bool timed_out = false;         // the time limit elapsed
    // The faulting instruction, then the return addresses of its callers,
    // captured in the fault handler when the monitor asks for a trace.
    void const* trace[trace_capacity] = {};
    std::size_t trace_size = 0;
};

// Stands in for the C run-time's invalid-parameter handler of the original
// platform: throws `execution_exception` 200 "Invalid parameter detected by C
// runtime library". The GNU C library has no such reports, so the monitor
// never installs it on Linux.
[[noreturn]] TARVIK_PRG_EXEC_MONITOR_DECL void invalid_parameter_handler(wchar_t const* expression,
                                                                         wchar_t const* function,
                                                                         wchar_t const* file, unsigned line,
                                                                         std::uintptr_t reserved);

}  // namespace tarvik::detail

#endif  // TARVIK_EXECUTION_MONITOR_DETAIL_SYSTEM_SIGNAL_EXCEPTION_HPP
