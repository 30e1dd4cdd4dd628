// The tests read source lines of this file: its layout stays as written.
// clang-format off
// Built with debug information and without optimisation (see CMakeLists), so
// each statement keeps its line.
#include "fault_trace_fixture.hpp"

#include <cstdint>

namespace fault_trace_fixture {

int volatile* volatile low_address = reinterpret_cast<int volatile*>(std::uintptr_t{0x10});
int volatile zero = 0;

__attribute__((noinline, no_sanitize("undefined"))) int writes_through_null() {
    *low_address = 1; return 0;
}
int const write_line = __LINE__ - 2;

__attribute__((noinline, no_sanitize("undefined"))) int divides_by_zero() {
    return 7 / zero;
}
int const divide_line = __LINE__ - 2;

int caller_of_write() {
    return writes_through_null() + 1;
}
int const write_call_line = __LINE__ - 2;

int caller_of_divide() {
    return divides_by_zero() + 1;
}
int const divide_call_line = __LINE__ - 2;

// Faults with the frame pointer aimed at unmapped memory: the unwind tables
// locate the caller through it, so the walk itself faults there.
#if defined(__x86_64__)
#define WRITE_WITH_BROKEN_FRAME_CHAIN "mov %%rbp, %%r11\n\tmov $0x1000, %%rbp\n\tmovl $1, 0x10\n\tmov %%r11, %%rbp"
#define SAVED_FRAME_POINTER "r11"
#else
#define WRITE_WITH_BROKEN_FRAME_CHAIN "mov %%ebp, %%ecx\n\tmov $0x1000, %%ebp\n\tmovl $1, 0x10\n\tmov %%ecx, %%ebp"
#define SAVED_FRAME_POINTER "ecx"
#endif
__attribute__((noinline)) int faults_with_a_broken_frame_chain() {
    __asm__ volatile(WRITE_WITH_BROKEN_FRAME_CHAIN ::: SAVED_FRAME_POINTER, "memory");
    return 0;
}
int const broken_chain_line = __LINE__ - 3;

}  // namespace fault_trace_fixture
