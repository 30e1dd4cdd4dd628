// The faults of the Windows test programs beside the shared ones, and the
// structured exceptions of faults that the processor cannot be made to
// produce here.
#ifndef TARVIK_EXECUTION_MONITOR_TEST_PROGRAMS_WIN32_FAULTS_HPP
#define TARVIK_EXECUTION_MONITOR_TEST_PROGRAMS_WIN32_FAULTS_HPP

#include <windows.h>

#include "../faults.hpp"

namespace faults {

inline void* volatile null_pointer = nullptr;

// A page with the given protection; its address printed when asked.
inline void* page_with(DWORD protection, bool print_address) {
    void* page = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, protection);
    if (page != nullptr && print_address) print_page(page);
    return page;
}

TARVIK_DELIBERATE_FAULT inline int read_no_access_page(bool print_address) {
    void* page = page_with(PAGE_NOACCESS, print_address);
    if (page == nullptr) return 99;
    return *static_cast<int volatile*>(page);
}

// An x87 exception traps at the next waiting floating-point instruction.
// Processors count the store of the result among them; an emulator may trap
// at an explicit wait only. The wait makes the trap happen here on both,
// inside the faulting function. (SSE arithmetic traps at the operation.)
inline void x87_wait() { __asm__ volatile("fwait"); }

// SSE arithmetic (the compiler's choice on x86-64) and x87 arithmetic.
TARVIK_DELIBERATE_FAULT inline int divide_x87_by_zero() {
    volatile long double numerator = 1.0L;
    volatile long double denominator = 0.0L;
    volatile long double result = numerator / denominator;
    x87_wait();
    return result > 1.0L ? 1 : 0;
}

TARVIK_DELIBERATE_FAULT inline int use_denormal_operand() {
    volatile long double result = static_cast<long double>(tiny) * 2.0L;
    x87_wait();
    return result > 0.0L ? 1 : 0;
}
// Whether the x87 unit flags a denormal operand at all (masked, so that it
// only sets the status flag). Emulated processors may not.
TARVIK_DELIBERATE_FAULT inline bool x87_flags_denormal_operands() {
    constexpr unsigned short denormal_flag = 0x02;
    unsigned short status;
    __asm__ volatile("fnclex");
    volatile long double result = static_cast<long double>(tiny) * 2.0L;
    __asm__ volatile("fnstsw %0" : "=m"(status));
    __asm__ volatile("fnclex");
    return result > 0.0L && (status & denormal_flag) != 0;
}

TARVIK_DELIBERATE_FAULT inline int overflow_float() {
    volatile double result = huge * 10.0;
    x87_wait();
    return result > 0.0 ? 1 : 0;
}
TARVIK_DELIBERATE_FAULT inline int invalid_float_operation() {
    volatile double result = zero_fp / zero_fp;
    x87_wait();
    return result == result ? 1 : 0;
}

// A structured exception raised by code: for the faults the processor does
// not produce in user mode on x86 (misalignment with alignment checks off,
// array bounds, in-page errors) and for codes of no fault at all.
inline int raise_code(DWORD code, DWORD flags = 0) {
    RaiseException(code, flags, 0, nullptr);
    return 0;
}

}  // namespace faults

#endif
