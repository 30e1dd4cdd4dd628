// The trace of a faulting thread, captured inside the fault handler.
#ifndef TARVIK_EXECUTION_MONITOR_SRC_POSIX_FAULT_TRACE_HPP
#define TARVIK_EXECUTION_MONITOR_SRC_POSIX_FAULT_TRACE_HPP

#include <cstddef>

namespace tarvik::monitor_platform {

// Stores the address of the faulting instruction (from the handler's machine
// context) in frames[0], then the return addresses of the faulting function
// and its callers, innermost first, up to `capacity` in all; returns the
// count. Async-signal-safe: the unwinder of the C++ run-time steps from the
// signal frame by the unwind tables, which it finds through the C library's
// lock-free lookup; it takes no lock and allocates nothing. A walk that
// faults (a corrupt stack) is abandoned with the frames found so far: the
// fault signals are unblocked for the walk and `abandon_fault_trace_walk`,
// called first thing by the handler, jumps out of it.
std::size_t capture_fault_trace(void const* ucontext, void const** frames, std::size_t capacity) noexcept;

// When a trace walk is running on this thread (the new fault is one of the
// walk's own), leaves the walk; otherwise returns. Async-signal-safe.
void abandon_fault_trace_walk() noexcept;

}  // namespace tarvik::monitor_platform

#endif
