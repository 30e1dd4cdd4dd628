// The operating-system contract of the execution monitor. The logic above
// this header (the monitor, the fault table, the debugger and floating-point
// utilities) calls only what is declared here; src/posix/ implements it for
// Linux on x86-64 and i386.
//
// Shared rules: functions returning `int` return 0 on success or an errno
// value; none of them throws.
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

// The whole floating-point control state of the calling thread (rounding,
// precision and masks), kept across a fault: a signal handler starts with a
// reset unit, and leaving it by a jump would keep that state.
struct fp_control_state {
    std::uint32_t sse_control;  // MXCSR with its flag bits
    std::uint16_t x87_control;  // x87 control word
};
fp_control_state save_fp_control() noexcept;
void restore_fp_control(fp_control_state const& state) noexcept;

// ---- guarded call ----------------------------------------------------------

// Decides one fault: returns a `detail::fault_disposition`. Called on the
// faulting thread inside the signal handler, on the alternate stack.
using fault_filter = int (*)(void* context, std::uint32_t code, detail::fault_information const& details);

struct guard_settings {
    fault_filter filter;
    void* filter_context;
    char* alternate_stack;           // null: faults are handled on the faulting stack
    std::size_t alternate_stack_size;
};

// Size of the alternate stack that `guarded_call` wants.
std::size_t alternate_stack_size() noexcept;

// Calls `body(body_context)` with the fault handlers of SIGSEGV, SIGBUS,
// SIGFPE, SIGILL and SIGTRAP installed (and the alternate stack, if given).
// A fault is translated into its fault code and offered to the filters of
// the running guarded calls of this thread, innermost first; the first that
// answers execute_handler receives it: its `guarded_call` returns with
// `*faulted` true (signal mask and floating-point control restored). One that
// answers continue_execution resumes the faulting instruction; when all
// answer continue_search the fault goes to the disposition that was in force
// before the first guarded call.
// On every way out (return, fault, exception from `body`) the dispositions,
// once no guarded call of any thread runs, and the alternate stack are put
// back. Returns 0, or an errno with `*failed_call` naming the call when the
// handlers could not be installed (then `body` did not run). Exceptions from
// `body` pass through.
int guarded_call(guard_settings const& settings, int (*body)(void*), void* body_context, int* result,
                 bool* faulted, char const** failed_call);

// ---- time ------------------------------------------------------------------

// Microseconds of the monotonic clock.
std::uint64_t monotonic_microseconds() noexcept;

// ---- debugger --------------------------------------------------------------

// Stores the process id of this process's tracer (0: none).
int tracer_pid(long* pid) noexcept;

// Raises SIGTRAP on the calling thread.
void raise_breakpoint() noexcept;

// Outcome of waiting for a started debugger.
enum class debugger_outcome { ready, exited, failed };

// Starts `argv[0]` (searched in PATH, no shell) with `argv`, letting it
// inherit the descriptor `ready_fd` and allowing it to trace this process,
// then waits until it writes to the descriptor, becomes this process's
// tracer, or exits. `ready_fd`/`ready_read_fd` are the two ends of a pipe
// made by `make_ready_pipe`; both are closed here.
debugger_outcome start_debugger(char* const argv[], int ready_read_fd, int ready_write_fd) noexcept;

// Makes the pipe for the debugger's ready signal (both ends close-on-exec).
int make_ready_pipe(int* read_fd, int* write_fd) noexcept;

// Closes both ends of a ready pipe that is not used.
void close_ready_pipe(int read_fd, int write_fd) noexcept;

// This process's id.
long process_id() noexcept;

}  // namespace tarvik::monitor_platform

#endif  // TARVIK_EXECUTION_MONITOR_SRC_PLATFORM_HPP
