// The operating-system contract of the execution monitor. The logic above
// this header (the monitor, the fault table, the debugger and floating-point
// utilities) calls only what is declared here; src/posix/ implements it for
// Linux on x86-64 and i386, src/win32/ for Windows (i686 and x86-64).
//
// Shared rules: functions returning `int` return 0 on success or an error
// value of the system (errno, or the Windows error code); none of them
// throws unless it says so.
#ifndef TARVIK_EXECUTION_MONITOR_SRC_PLATFORM_HPP
#define TARVIK_EXECUTION_MONITOR_SRC_PLATFORM_HPP

#include <cstddef>
#include <cstdint>

#include <tarvik/execution_monitor/detail/fault_codes.hpp>

namespace tarvik::monitor_platform {

// ---- floating-point control ------------------------------------------------
// Masks are in the interface bits of fpe.hpp (0x1 inexact ... 0x80000 denormal).

// Clears the pending exception flags of the x87 unit and of SSE.
void clear_fp_status() noexcept;
// Stores the exceptions that trap (are unmasked) in either unit.
int read_fp_enabled(unsigned* enabled) noexcept;
// Makes exactly the exceptions in `enabled` trap, in both units.
int write_fp_enabled(unsigned enabled) noexcept;

// The whole control state of both units, kept across a fault, is read and
// written by the same instructions on every system: fp_unit_bits.hpp.

// ---- guarded call ----------------------------------------------------------

// Decides one fault: returns a `detail::fault_disposition`. Called on the
// faulting thread inside the signal handler, on the alternate stack.
using fault_filter = int (*)(void* context, std::uint32_t code, detail::fault_information const& details);

struct guard_settings {
    fault_filter filter;
    void* filter_context;
    char* alternate_stack;  // null: faults are handled on the faulting stack
    std::size_t alternate_stack_size;
    // Report the C run-time's invalid-parameter checks during the call as
    // `execution_exception` 200 (where the run-time has such checks).
    bool report_invalid_parameters = false;
    // When not null: the handler stores a trace of the faulting thread for a
    // fault it hands to a filter's execute_handler here, innermost (the
    // faulting instruction) first, and its length in *trace_size. Captured
    // inside the handler without locks or allocation.
    void const** trace_frames = nullptr;
    std::size_t trace_capacity = 0;
    std::size_t* trace_size = nullptr;
};

// The renderer of a stack-trace library: the numbered text of frames, as
// the stack-trace libraries export it under the name
// "tarvik_stacktrace_render_frames" (the monitor links none of them).
using trace_renderer = std::size_t (*)(void const* const* frames, std::size_t count, int innermost_is_exact,
                                       char* out, std::size_t capacity) noexcept;

// The renderer of the stack-trace library the program has loaded, or null
// when it has none. Not for use inside a fault handler.
trace_renderer find_trace_renderer() noexcept;

// Size of the alternate stack that `guarded_call` wants.
std::size_t alternate_stack_size() noexcept;

// Calls `body(body_context)` with the fault handlers installed: on Linux for
// SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGTRAP (and the alternate stack, if
// given), on Windows a vectored exception handler (the filters then run on
// the alternate stack, if given).
// A fault is translated into its fault code and offered to the filters of
// the running guarded calls of this thread, innermost first; the first that
// answers execute_handler receives it: its `guarded_call` returns with
// `*faulted` true (the signal mask as it was at the fault, the
// floating-point control as it was before the call). One that
// answers continue_execution resumes the faulting instruction; when all
// answer continue_search the fault goes to the disposition that was in force
// before the first guarded call.
// On every way out (return, fault, exception from `body`) the dispositions,
// once no guarded call of any thread runs, and the alternate stack are put
// back. Returns 0, or an error value with `*failed_call` naming the call when
// the handlers could not be installed (then `body` did not run). Exceptions
// from `body` pass through; with `report_invalid_parameters` an
// invalid-parameter report of the C run-time ends `body` and is thrown from
// here as `execution_exception` 200.
int guarded_call(guard_settings const& settings, int (*body)(void*), void* body_context, int* result,
                 bool* faulted, char const** failed_call);

// ---- time ------------------------------------------------------------------

// Microseconds of the monotonic clock.
std::uint64_t monotonic_microseconds() noexcept;

// ---- debugger --------------------------------------------------------------

// Stores a non-zero value when a debugger is attached to this process: the
// debugger's process id where the system tells it (Linux), else 1.
int tracer_pid(long* pid) noexcept;

// Raises a breakpoint on the calling thread.
void raise_breakpoint() noexcept;

// With no debugger attached, offers a breakpoint to the system's own
// just-in-time debugging, which may start the registered debugger. Returns
// true when the caller should raise its breakpoint now (a debugger may have
// been attached), false when the offer was declined and a breakpoint would
// only end the process.
bool offer_breakpoint_to_system() noexcept;

// Capacity of a debugger command line, terminator included.
constexpr std::size_t debugger_command_size = 200;

// Copies the configured debugger command template (a printf-style format
// taking the process id and the ready signal) into `out`: on Linux the
// TARVIK_DEBUGGER variable, on Windows the "Debugger" value of the AeDebug
// registry key. False when there is none or it does not fit.
bool read_debugger_template(char (&out)[debugger_command_size]) noexcept;

// Outcome of waiting for a started debugger.
enum class debugger_outcome { ready, exited, failed };

// Starts the expanded `command_line` (no shell; on Linux split into words
// and searched in PATH, on Windows through CreateProcessA), letting the
// debugger inherit the ready signal, then waits until it signals it (or,
// on Linux, becomes this process's tracer) or exits. `command_line` may be
// changed. Both ready handles are closed here.
debugger_outcome start_debugger(char* command_line, int ready_read, int ready_write) noexcept;

// Makes the debugger's ready signal: on Linux a pipe (both ends
// close-on-exec; the write end is the number given to the debugger), on
// Windows an inheritable manual-reset event (both numbers are its handle).
int make_ready_pipe(int* read_fd, int* write_fd) noexcept;

// Closes a ready signal that is not used.
void close_ready_pipe(int read_fd, int write_fd) noexcept;

// This process's id.
long process_id() noexcept;

}  // namespace tarvik::monitor_platform

#endif  // TARVIK_EXECUTION_MONITOR_SRC_PLATFORM_HPP
