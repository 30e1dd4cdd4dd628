// tarvik/execution_monitor/fpe.hpp
//
// Trapping of floating-point exceptions for the calling thread. Masks name
// exceptions with these bits (a set bit names that exception):
//
//   bit      exception
//   0x1      inexact result
//   0x2      underflow
//   0x4      overflow
//   0x8      division by zero
//   0x10     invalid operation
//   0x80000  denormal operand
//
// `enable` and `disable` act on both the x87 control word and the SSE
// control register, so code compiled for either unit traps alike. A trapped
// exception raises SIGFPE, which the execution monitor turns into a report.
#ifndef TARVIK_EXECUTION_MONITOR_FPE_HPP
#define TARVIK_EXECUTION_MONITOR_FPE_HPP

#include <tarvik/execution_monitor/config.hpp>

namespace tarvik::fpe {

enum masks : unsigned {
    inexact = 0x1,
    underflow = 0x2,
    overflow = 0x4,
    divide_by_zero = 0x8,
    invalid = 0x10,
    denormal = 0x80000,
    all_exceptions = 0x8001F,  // all six together
    invalid_state = 0x80020,   // returned when the control words cannot be read or written
};

// Clears the pending exception flags, then unmasks (traps) the exceptions in
// `mask` for the calling thread; bits outside all_exceptions are ignored.
// Returns the exceptions that were enabled before the call, or invalid_state
// when the control words cannot be accessed. Never throws.
TARVIK_PRG_EXEC_MONITOR_DECL unsigned enable(unsigned mask) noexcept;

// The same, masking (no longer trapping) the exceptions in `mask`.
// `enable(disable(all_exceptions))` restores the earlier set. Never throws.
TARVIK_PRG_EXEC_MONITOR_DECL unsigned disable(unsigned mask) noexcept;

}  // namespace tarvik::fpe

#endif  // TARVIK_EXECUTION_MONITOR_FPE_HPP
