#include "fault_translation.hpp"

#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>

#include "x86_instruction.hpp"

namespace tarvik::monitor_platform {
namespace {

namespace code = detail::fault_codes;

// x86 exception bits, in the order of the x87 status word and MXCSR.
constexpr unsigned fp_invalid = 0x01;
constexpr unsigned fp_denormal = 0x02;
constexpr unsigned x87_stack_fault_bit = 0x40;  // status word SF
constexpr unsigned fp_exception_bits = 0x3F;
constexpr unsigned sse_mask_shift = 7;

// Page fault error code (the trap's error code register): bit 1 write, bit 4 fetch.
constexpr unsigned long page_fault_write = 0x2;
constexpr unsigned long page_fault_fetch = 0x10;

// Access words of an access violation record.
constexpr std::uintptr_t access_read = 0;
constexpr std::uintptr_t access_write = 1;
constexpr std::uintptr_t access_execute = 8;

bool near_stack_pointer(signal_fault const& f) noexcept {
    if (f.stack_pointer == 0 || f.address == 0) return false;
    std::uintptr_t const distance =
        f.address < f.stack_pointer ? f.stack_pointer - f.address : f.address - f.stack_pointer;
    return distance <= stack_overflow_reach;
}

std::uint32_t segmentation_fault(signal_fault const& f, detail::fault_information* details) noexcept {
    // The kernel reports these processor exceptions as segmentation faults too.
    if (f.privileged_instruction) return code::privileged_instruction;
    if (f.trap_number == x86_overflow_trap) return code::int_overflow;
    if (f.trap_number == x86_bound_range_trap) return code::array_bounds_exceeded;
    if (near_stack_pointer(f)) return code::stack_overflow;
    details->parameter_count = 2;
    details->parameters[0] = f.instruction_fetch ? access_execute
                             : f.write_access    ? access_write
                                                 : access_read;
    details->parameters[1] = f.address;  // 0 for a general protection fault: no address detail
    return code::access_violation;
}

std::uint32_t floating_point_fault(signal_fault const& f) noexcept {
    switch (f.signal_code) {
        // The processor raises one divide error for a zero divisor and for a
        // quotient too large for its register (the most negative value
        // divided by -1); the kernel reports both as a division by zero.
        case FPE_INTDIV:
            return f.divisor_not_zero ? code::int_overflow : code::int_divide_by_zero;
        case FPE_INTOVF:
            return code::int_overflow;
        case FPE_FLTSUB:
            return code::array_bounds_exceeded;
        default:
            break;
    }
    // The kernel folds a denormal operand into "underflow" and an x87 stack
    // fault into "invalid"; the units' own status tells them apart.
    if (f.fp_pending == fp_denormal) return code::flt_denormal_operand;
    if ((f.fp_pending & fp_invalid) != 0 && f.x87_stack_fault) return code::flt_stack_check;
    switch (f.signal_code) {
        case FPE_FLTDIV:
            return code::flt_divide_by_zero;
        case FPE_FLTOVF:
            return code::flt_overflow;
        case FPE_FLTUND:
            return code::flt_underflow;
        case FPE_FLTRES:
            return code::flt_inexact_result;
        case FPE_FLTINV:
            return code::flt_invalid_operation;
        default:
            return code::flt_multiple_faults;  // undiagnosed floating-point trap
    }
}

// Reads memory of this process without faulting (the kernel checks the range).
bool read_own_memory(std::uintptr_t address, void* out, std::size_t size) noexcept {
    iovec local{out, size};
    iovec remote{reinterpret_cast<void*>(address), size};
    return ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0) == static_cast<ssize_t>(size);
}

// The bytes of the faulting instruction (fewer at the end of a mapping).
std::size_t read_instruction(std::uintptr_t address, unsigned char (&code)[max_instruction_length]) noexcept {
    for (std::size_t length = max_instruction_length; length > 0; --length) {
        if (read_own_memory(address, code, length)) return length;
    }
    return 0;
}

#if defined(__x86_64__)
constexpr bool long_mode = true;
constexpr int instruction_pointer = REG_RIP;
constexpr int register_slots[16] = {REG_RAX, REG_RCX, REG_RDX, REG_RBX, REG_RSP, REG_RBP, REG_RSI, REG_RDI,
                                    REG_R8,  REG_R9,  REG_R10, REG_R11, REG_R12, REG_R13, REG_R14, REG_R15};
#else
constexpr bool long_mode = false;
constexpr int instruction_pointer = REG_EIP;
// 32-bit code has no r8-r15: their slots are never read.
constexpr int register_slots[16] = {REG_EAX, REG_ECX, REG_EDX, REG_EBX, REG_ESP, REG_EBP, REG_ESI, REG_EDI,
                                    REG_EAX, REG_EAX, REG_EAX, REG_EAX, REG_EAX, REG_EAX, REG_EAX, REG_EAX};
#endif

// Looks at the faulting instruction where the signal alone leaves two faults alike.
void inspect_instruction(greg_t const* regs, signal_fault* f) noexcept {
    bool const general_protection =
        f->signal_number == SIGSEGV && f->trap_number == x86_general_protection_trap;
    bool const divide_error = f->signal_number == SIGFPE && f->signal_code == FPE_INTDIV;
    if (!general_protection && !divide_error) return;
    divide_context c;
    unsigned char code[max_instruction_length];
    c.instruction_address = static_cast<std::uintptr_t>(regs[instruction_pointer]);
    c.code = code;
    c.length = read_instruction(c.instruction_address, code);
    c.long_mode = long_mode;
    if (general_protection) {
        f->privileged_instruction = is_privileged_instruction(c.code, c.length, c.long_mode);
        return;
    }
    for (std::size_t i = 0; i < 16; ++i)
        c.registers[i] = static_cast<std::uintptr_t>(regs[register_slots[i]]);
    c.read_memory = &read_own_memory;
    f->divisor_not_zero = divisor_of_divide(c) == divisor_kind::not_zero;
}

}  // namespace

std::uint32_t translate_fault(signal_fault const& f, detail::fault_information* details) noexcept {
    *details = detail::fault_information{};
    switch (f.signal_number) {
        case SIGSEGV:
            return segmentation_fault(f, details);
        case SIGBUS:
            return f.signal_code == BUS_ADRALN ? code::datatype_misalignment : code::in_page_error;
        case SIGFPE:
            return floating_point_fault(f);
        case SIGILL:
            return f.signal_code == ILL_PRVOPC || f.signal_code == ILL_PRVREG ? code::privileged_instruction
                                                                              : code::illegal_instruction;
        case SIGTRAP:
            // A trace-flag step and a debug-register hit are traps of their
            // own, not breakpoints: they report as the unrecognized code.
            return f.signal_code == TRAP_TRACE || f.signal_code == TRAP_HWBKPT ? code::single_step
                                                                               : code::breakpoint;
        default:
            return code::none;
    }
}

signal_fault describe_signal(int signal_number, siginfo_t const* info, void const* ucontext) noexcept {
    signal_fault f;
    f.signal_number = signal_number;
    f.signal_code = info->si_code;
    f.address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    auto const* uc = static_cast<ucontext_t const*>(ucontext);
    if (uc == nullptr) return f;
    greg_t const* regs = uc->uc_mcontext.gregs;
#if defined(__x86_64__)
    f.stack_pointer = static_cast<std::uintptr_t>(regs[REG_RSP]);
#else
    f.stack_pointer = static_cast<std::uintptr_t>(regs[REG_ESP]);
#endif
    unsigned long const error = static_cast<unsigned long>(regs[REG_ERR]);
    f.write_access = (error & page_fault_write) != 0;
    f.instruction_fetch = (error & page_fault_fetch) != 0;
    f.trap_number = static_cast<int>(regs[REG_TRAPNO]);
    inspect_instruction(regs, &f);
    if (signal_number == SIGFPE && uc->uc_mcontext.fpregs != nullptr) {
#if defined(__x86_64__)
        auto const* fp = uc->uc_mcontext.fpregs;
        unsigned const x87 = fp->swd & ~fp->cwd & fp_exception_bits;
        unsigned const sse = fp->mxcsr & ~(fp->mxcsr >> sse_mask_shift) & fp_exception_bits;
        f.fp_pending = x87 | sse;
        f.x87_stack_fault = (fp->swd & x87_stack_fault_bit) != 0;
#else
        auto const* fp = uc->uc_mcontext.fpregs;
        f.fp_pending = static_cast<unsigned>(fp->sw & ~fp->cw) & fp_exception_bits;
        f.x87_stack_fault = (fp->sw & x87_stack_fault_bit) != 0;
#endif
    }
    return f;
}

}  // namespace tarvik::monitor_platform
