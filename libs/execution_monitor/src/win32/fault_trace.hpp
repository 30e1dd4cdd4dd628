// The trace of a faulting thread, captured inside the vectored handler.
#ifndef TARVIK_EXECUTION_MONITOR_SRC_WIN32_FAULT_TRACE_HPP
#define TARVIK_EXECUTION_MONITOR_SRC_WIN32_FAULT_TRACE_HPP

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace tarvik::monitor_platform {

// Stores the address of the faulting instruction (from the exception's
// context) in frames[0], then the return addresses of the faulting function
// and its callers, innermost first, up to `capacity` in all; returns the
// count. `stack_base` is the top of the stack the fault happened on. The walk
// reads only the stack between the faulting stack pointer and `stack_base`,
// where the live frames are: it stops at the first frame that would lead
// outside it. On x86-64 it steps by the unwind tables of the images
// (RtlVirtualUnwind), so it walks optimised code; on i686 it follows the
// chain of frame pointers, so frames of code built without them are missed.
// Takes no lock and allocates nothing.
std::size_t capture_fault_trace(CONTEXT const& context, std::uintptr_t stack_base, void const** frames,
                                std::size_t capacity) noexcept;

}  // namespace tarvik::monitor_platform

#endif
