// Just enough x86 instruction decoding to name two faults that the kernel's
// signal alone does not tell apart: a general-protection fault raised by an
// instruction that user mode may not execute (a privileged instruction), and
// a divide error whose divisor is not zero (the quotient overflowed). Pure
// functions over the bytes of the faulting instruction; the caller supplies
// the registers and a memory reader that cannot fault. Async-signal-safe.
#ifndef TARVIK_EXECUTION_MONITOR_SRC_POSIX_X86_INSTRUCTION_HPP
#define TARVIK_EXECUTION_MONITOR_SRC_POSIX_X86_INSTRUCTION_HPP

#include <cstddef>
#include <cstdint>

namespace tarvik::monitor_platform {

// The longest x86 instruction.
constexpr std::size_t max_instruction_length = 15;

// The x86 exception vectors that the kernel reports as a fault's trap number.
constexpr int x86_divide_error_trap = 0;
constexpr int x86_overflow_trap = 4;     // INTO, 32-bit code only
constexpr int x86_bound_range_trap = 5;  // BOUND, 32-bit code only
constexpr int x86_general_protection_trap = 13;

// True when `code` (the first `length` bytes of the faulting instruction)
// is an instruction that raises a general-protection fault in user mode:
// HLT, CLI, STI, port input and output, the system-register and descriptor
// table instructions, MSR and performance-counter access, the time-stamp
// reads (when the process has them disabled), CLTS, INVD, WBINVD, INVLPG,
// SWAPGS, XSETBV, SYSRET, SYSEXIT.
bool is_privileged_instruction(unsigned char const* code, std::size_t length, bool long_mode) noexcept;

// Reads `size` bytes at `address` into `out`; false when they cannot be read.
using memory_reader = bool (*)(std::uintptr_t address, void* out, std::size_t size) noexcept;

// The machine state a divide instruction's divisor is read from.
struct divide_context {
    unsigned char const* code = nullptr;  // the bytes at the faulting instruction
    std::size_t length = 0;
    bool long_mode = false;  // 64-bit code
    std::uintptr_t instruction_address = 0;
    // General registers in encoding order: ax, cx, dx, bx, sp, bp, si, di, r8-r15.
    std::uintptr_t registers[16] = {};
    memory_reader read_memory = nullptr;
};

enum class divisor_kind { zero, not_zero, unknown };

// Whether the divisor of the DIV or IDIV instruction at `context.code` is
// zero; unknown when the bytes are no such instruction or its operand cannot
// be read (a memory operand addressed through FS or GS, or with 16-bit
// addressing, is not followed).
divisor_kind divisor_of_divide(divide_context const& context) noexcept;

}  // namespace tarvik::monitor_platform

#endif
