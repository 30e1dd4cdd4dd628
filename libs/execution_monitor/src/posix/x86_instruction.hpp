// Just enough x86 instruction decoding to name a fault that the kernel's
// signal alone does not tell apart: a general-protection fault raised by an
// instruction that user mode may not execute (a privileged instruction).
// Pure functions over the bytes of the faulting instruction.
// Async-signal-safe.
#ifndef TARVIK_EXECUTION_MONITOR_SRC_POSIX_X86_INSTRUCTION_HPP
#define TARVIK_EXECUTION_MONITOR_SRC_POSIX_X86_INSTRUCTION_HPP

#include <cstddef>
#include <cstdint>

namespace tarvik::monitor_platform {

// The longest x86 instruction.
constexpr std::size_t max_instruction_length = 15;

// The x86 exception vectors that the kernel reports as a fault's trap number.
constexpr int x86_general_protection_trap = 13;

// True when `code` (the first `length` bytes of the faulting instruction)
// is an instruction that raises a general-protection fault in user mode:
// HLT, CLI, STI, port input and output, the system-register and descriptor
// table instructions, MSR and performance-counter access, the time-stamp
// reads (when the process has them disabled), CLTS, INVD, WBINVD, INVLPG,
// SWAPGS, XSETBV, SYSRET, SYSEXIT.
bool is_privileged_instruction(unsigned char const* code, std::size_t length, bool long_mode) noexcept;

}  // namespace tarvik::monitor_platform

#endif
