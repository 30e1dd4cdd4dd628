// Floating-point control through the C run-time: `_clearfp` and
// `_controlfp_s`, whose exception mask bits are the interface bits of
// fpe.hpp (a set bit in the control word means masked: no trap). The saved
// state of a run is read from the units themselves: the x87 control word and
// MXCSR.
#include <float.h>

#include <cstdint>

#include "../platform.hpp"

namespace tarvik::monitor_platform {
namespace {

constexpr unsigned exception_mask_bits = 0x8001F;  // _MCW_EM

std::uint16_t read_x87_control() noexcept {
    std::uint16_t cw;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    return cw;
}
void write_x87_control(std::uint16_t cw) noexcept { __asm__ volatile("fldcw %0" : : "m"(cw)); }
std::uint32_t read_sse_control() noexcept {
    std::uint32_t csr;
    __asm__ volatile("stmxcsr %0" : "=m"(csr));
    return csr;
}
void write_sse_control(std::uint32_t csr) noexcept { __asm__ volatile("ldmxcsr %0" : : "m"(csr)); }

}  // namespace

void clear_fp_status() noexcept { ::_clearfp(); }

int read_fp_enabled(unsigned* enabled) noexcept {
    unsigned int control = 0;
    if (int const error = ::_controlfp_s(&control, 0, 0); error != 0) return error;
    *enabled = ~control & exception_mask_bits;
    return 0;
}

int write_fp_enabled(unsigned enabled) noexcept {
    unsigned int control = 0;
    return ::_controlfp_s(&control, ~enabled & exception_mask_bits, exception_mask_bits);
}

fp_control_state save_fp_control() noexcept { return {read_sse_control(), read_x87_control()}; }

void restore_fp_control(fp_control_state const& state) noexcept {
    // Pending flags left by the fault would trap again at the next
    // instruction of a unit whose mask is restored.
    __asm__ volatile("fnclex");
    write_sse_control(state.sse_control);
    write_x87_control(state.x87_control);
}

}  // namespace tarvik::monitor_platform
