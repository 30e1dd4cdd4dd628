// Faulting functions shared by the test programs: each one does one
// forbidden thing for real.
#ifndef TARVIK_EXECUTION_MONITOR_TEST_PROGRAMS_POSIX_FAULTS_HPP
#define TARVIK_EXECUTION_MONITOR_TEST_PROGRAMS_POSIX_FAULTS_HPP

#include <sys/mman.h>
#include <unistd.h>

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

// A page that may be read but not written; printed so that a test can find
// the address in the report.
TARVIK_DELIBERATE_FAULT inline int write_read_only_page(bool print_address) {
    void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) return 99;
    if (print_address) {
        std::printf("page %lx\n", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(page)));
        std::fflush(stdout);
    }
    *static_cast<int volatile*>(page) = 1;
    return 0;
}

TARVIK_DELIBERATE_FAULT inline int divide_integer_by_zero() { return 10 / zero; }

// Traps the division by zero itself: the program entry asks for no traps.
TARVIK_DELIBERATE_FAULT inline int divide_float_by_zero(bool enable_trap) {
    if (enable_trap) tarvik::fpe::enable(tarvik::fpe::divide_by_zero);
    volatile double result = 1.0 / zero_fp;
    return result > 1.0 ? 1 : 0;  // 1: untrapped, the quotient is infinity
}

inline volatile double tiny = 1e-310;  // denormal
inline volatile double huge = 1e308;

// Each of these raises one floating-point exception (a trap when enabled).
TARVIK_DELIBERATE_FAULT inline int use_denormal_operand() {
    volatile double result = tiny * 2.0;
    return result > 0.0 ? 1 : 0;
}
TARVIK_DELIBERATE_FAULT inline int overflow_float() {
    volatile double result = huge * 10.0;
    return result > 0.0 ? 1 : 0;
}
TARVIK_DELIBERATE_FAULT inline int invalid_float_operation() {
    volatile double result = zero_fp / zero_fp;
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

// The most negative value divided by -1: the quotient does not fit.
inline volatile int most_negative = -2147483647 - 1;
inline volatile int minus_one = -1;

TARVIK_DELIBERATE_FAULT inline int overflow_integer_division() { return most_negative / minus_one; }

// The same with the divisor read from memory by the divide instruction itself.
TARVIK_DELIBERATE_FAULT inline int overflow_integer_division_from_memory() {
    int quotient = most_negative;
    __asm__ volatile("cltd\n\tidivl %1" : "+a"(quotient) : "m"(minus_one) : "edx");
    return quotient;
}

TARVIK_DELIBERATE_FAULT inline int breakpoint_instruction() {
    __asm__ volatile("int3");
    return 0;
}

// Sets the processor's trace flag: the next instruction ends in a
// single-step trap (the flag is cleared when the trap is delivered).
TARVIK_DELIBERATE_FAULT inline int single_step() {
#if defined(__x86_64__)
    __asm__ volatile("pushf\n\torl $0x100, (%%rsp)\n\tpopf\n\tnop" ::: "memory", "cc");
#else
    __asm__ volatile("pushf\n\torl $0x100, (%%esp)\n\tpopf\n\tnop" ::: "memory", "cc");
#endif
    return 0;
}

// A mapping whose file shrank under it: touching it is a bus error.
TARVIK_DELIBERATE_FAULT inline int touch_missing_page() {
    int fd = memfd_create("tarvik-bus-error", 0);
    if (fd < 0 || ftruncate(fd, 4096) != 0) return 99;
    void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (page == MAP_FAILED || ftruncate(fd, 0) != 0) return 99;
    close(fd);
    return *static_cast<int volatile*>(page);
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
