// Faulting functions of the test programs: each one does one forbidden thing
// for real. The faults every system produces alike are here; posix/faults.hpp
// and win32/faults.hpp add their own, and define the two below that need the
// system's memory calls or its floating-point unit.
#ifndef TARVIK_EXECUTION_MONITOR_TEST_PROGRAMS_FAULTS_HPP
#define TARVIK_EXECUTION_MONITOR_TEST_PROGRAMS_FAULTS_HPP

#include <cstdint>
#include <cstdio>

#include <tarvik/execution_monitor/fpe.hpp>

// The faults are the point: the undefined-behaviour checker of the
// sanitizer builds must let the processor see them.
#define TARVIK_DELIBERATE_FAULT __attribute__((no_sanitize("undefined"), noinline))

namespace faults {

inline volatile int zero = 0;
inline volatile double zero_fp = 0.0;
inline volatile bool stop_recursion = false;
inline volatile double tiny = 1e-310;  // denormal
inline volatile double huge = 1e308;

// The address of the access-violation examples.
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

// Prints the address of a page that a fault will touch, so that a test can
// find it in the report.
inline void print_page(void const* page) {
    std::printf("page %lx\n", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(page)));
    std::fflush(stdout);
}

// Writes to a page that may be read but not written; its address printed
// when asked. Returns 99 when no page could be had.
int write_read_only_page(bool print_address);

// Divides by zero in floating point, first trapping that exception when
// asked (the program entry asks for no traps). Returns 1 when untrapped: the
// quotient is infinity.
int divide_float_by_zero(bool enable_trap);

TARVIK_DELIBERATE_FAULT inline int divide_integer_by_zero() { return 10 / zero; }

// The most negative value divided by -1: the quotient does not fit.
inline volatile int most_negative = -2147483647 - 1;
inline volatile int minus_one = -1;

TARVIK_DELIBERATE_FAULT inline int overflow_integer_division() { return most_negative / minus_one; }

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

}  // namespace faults

#endif
