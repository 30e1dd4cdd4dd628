// Faulting functions of the Windows test programs: each one does one
// forbidden thing for real, or raises the structured exception of a fault
// that the processor cannot be made to produce here.
#ifndef TARVIK_EXECUTION_MONITOR_TEST_PROGRAMS_WIN32_FAULTS_HPP
#define TARVIK_EXECUTION_MONITOR_TEST_PROGRAMS_WIN32_FAULTS_HPP

#include <windows.h>

#include <cstdint>
#include <cstdio>

#include <tarvik/execution_monitor/fpe.hpp>

#define TARVIK_DELIBERATE_FAULT __attribute__((noinline))

namespace faults {

inline volatile int zero = 0;
inline void* volatile null_pointer = nullptr;
inline volatile double zero_fp = 0.0;
inline volatile bool stop_recursion = false;

constexpr std::uintptr_t low_address = 0x10;

TARVIK_DELIBERATE_FAULT inline int write_low_address() {
    int volatile* volatile target = reinterpret_cast<int volatile*>(low_address);
    *target = 1;
    return 0;
}

TARVIK_DELIBERATE_FAULT inline int read_null() {
    int volatile* volatile pointer = nullptr;
    return *pointer;
}

// A page with the given protection; its address printed when asked, so that
// a test can find it in the report.
inline void* page_with(DWORD protection, bool print_address) {
    void* page = VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, protection);
    if (page != nullptr && print_address) {
        std::printf("page %lx\n", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(page)));
        std::fflush(stdout);
    }
    return page;
}

TARVIK_DELIBERATE_FAULT inline int write_read_only_page(bool print_address) {
    void* page = page_with(PAGE_READONLY, print_address);
    if (page == nullptr) return 99;
    *static_cast<int volatile*>(page) = 1;
    return 0;
}

TARVIK_DELIBERATE_FAULT inline int read_no_access_page(bool print_address) {
    void* page = page_with(PAGE_NOACCESS, print_address);
    if (page == nullptr) return 99;
    return *static_cast<int volatile*>(page);
}

TARVIK_DELIBERATE_FAULT inline int divide_integer_by_zero() { return 10 / zero; }

inline volatile int most_negative = -2147483647 - 1;
inline volatile int minus_one = -1;
TARVIK_DELIBERATE_FAULT inline int overflow_integer_division() { return most_negative / minus_one; }

// An x87 exception traps at the next waiting floating-point instruction.
// Processors count the store of the result among them; an emulator may trap
// at an explicit wait only. The wait makes the trap happen here on both,
// inside the faulting function. (SSE arithmetic traps at the operation.)
inline void x87_wait() { __asm__ volatile("fwait"); }

// SSE arithmetic (the compiler's choice on x86-64) and x87 arithmetic.
TARVIK_DELIBERATE_FAULT inline int divide_float_by_zero(bool enable_trap) {
    if (enable_trap) tarvik::fpe::enable(tarvik::fpe::divide_by_zero);
    volatile double result = 1.0 / zero_fp;
    x87_wait();
    return result > 1.0 ? 1 : 0;  // 1: untrapped, the quotient is infinity
}
TARVIK_DELIBERATE_FAULT inline int divide_x87_by_zero() {
    volatile long double numerator = 1.0L;
    volatile long double denominator = 0.0L;
    volatile long double result = numerator / denominator;
    x87_wait();
    return result > 1.0L ? 1 : 0;
}

inline volatile double tiny = 1e-310;  // denormal
inline volatile double huge = 1e308;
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

TARVIK_DELIBERATE_FAULT inline int illegal_instruction() {
    __asm__ volatile("ud2");
    return 0;
}

TARVIK_DELIBERATE_FAULT inline int privileged_instruction() {
    __asm__ volatile("hlt");
    return 0;
}

TARVIK_DELIBERATE_FAULT inline int breakpoint_instruction() {
    __asm__ volatile("int3");
    return 0;
}

TARVIK_DELIBERATE_FAULT inline int recurse(int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (stop_recursion) return frame[0];
    return recurse(depth + 1) + frame[0];
}

TARVIK_DELIBERATE_FAULT inline int overflow_stack() { return recurse(0); }

// A structured exception raised by code: for the faults the processor does
// not produce in user mode on x86 (misalignment with alignment checks off,
// array bounds, in-page errors) and for codes of no fault at all.
inline int raise_code(DWORD code, DWORD flags = 0) {
    RaiseException(code, flags, 0, nullptr);
    return 0;
}

}  // namespace faults

#endif
