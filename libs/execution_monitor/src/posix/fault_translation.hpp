// Translation of a fault signal into the fault code of the report table.
// The signal's description is gathered by `describe_signal` (it reads the
// machine context) and translated by the pure `translate_fault`.
#ifndef TARVIK_EXECUTION_MONITOR_SRC_POSIX_FAULT_TRANSLATION_HPP
#define TARVIK_EXECUTION_MONITOR_SRC_POSIX_FAULT_TRANSLATION_HPP

#include <signal.h>

#include <cstdint>

#include <tarvik/execution_monitor/detail/fault_codes.hpp>

namespace tarvik::monitor_platform {

// What the kernel tells about one fault signal.
struct signal_fault {
    int signal_number = 0;
    int signal_code = 0;               // si_code
    std::uintptr_t address = 0;        // si_addr
    std::uintptr_t stack_pointer = 0;  // at the fault; 0 when unknown
    bool write_access = false;         // page fault error code: the access was a write
    bool instruction_fetch = false;    // page fault error code: the access fetched an instruction
    unsigned fp_pending = 0;           // raised and unmasked x87/SSE exceptions (x87 bit order)
    bool x87_stack_fault = false;      // the x87 status word's stack fault bit
    int trap_number = -1;              // the processor's exception vector; -1 when unknown
    bool privileged_instruction =
        false;                      // a general-protection fault of an instruction user mode may not run
    bool divisor_not_zero = false;  // a divide error whose divisor is not zero: the quotient overflowed
};

// A fault this close below (or above) the stack pointer is a stack overflow:
// a push, call or stack probe ran into the guard area below the stack.
constexpr std::uintptr_t stack_overflow_reach = 64 * 1024;

// The fault code of the report table for `fault`, and its details (for an
// access violation: read/write and the address). Async-signal-safe.
std::uint32_t translate_fault(signal_fault const& fault, detail::fault_information* details) noexcept;

// Gathers the description of a fault from the handler's arguments.
// Async-signal-safe.
signal_fault describe_signal(int signal_number, siginfo_t const* info, void const* ucontext) noexcept;

}  // namespace tarvik::monitor_platform

#endif
