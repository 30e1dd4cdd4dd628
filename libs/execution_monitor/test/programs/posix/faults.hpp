// The faults of the Linux test programs beside the shared ones.
#ifndef TARVIK_EXECUTION_MONITOR_TEST_PROGRAMS_POSIX_FAULTS_HPP
#define TARVIK_EXECUTION_MONITOR_TEST_PROGRAMS_POSIX_FAULTS_HPP

#include <sys/mman.h>
#include <unistd.h>

#include "../faults.hpp"

namespace faults {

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

// The overflowing division with the divisor read from memory by the divide
// instruction itself.
TARVIK_DELIBERATE_FAULT inline int overflow_integer_division_from_memory() {
    int quotient = most_negative;
    __asm__ volatile("cltd\n\tidivl %1" : "+a"(quotient) : "m"(minus_one) : "edx");
    return quotient;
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

}  // namespace faults

#endif
