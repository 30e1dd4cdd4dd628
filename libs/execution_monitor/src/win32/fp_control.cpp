// Floating-point control through the C run-time: `_clearfp` and
// `_controlfp_s`, whose exception mask bits are the interface bits of
// fpe.hpp (a set bit in the control word means masked: no trap).
//
// The run-time controls the unit that its `double` arithmetic uses (x87 on
// 32-bit, SSE on 64-bit Windows), but programs use both: `long double` is
// the x87 format everywhere, and 32-bit code may use SSE. The masks are
// therefore also written to the other unit, so that the same exceptions trap
// in both, and an exception counts as enabled when either unit traps it.
//
//   x87 control word: [5: P | 4: U | 3: O | 2: Z | 1: D | 0: I] (set = masked)
//   MXCSR: flags in bits 0-5, masks in bits 7-12, same order
#include <float.h>

#include <cstdint>

#include "../platform.hpp"

namespace tarvik::monitor_platform {
namespace {

constexpr unsigned exception_mask_bits = 0x8001F;  // _MCW_EM
constexpr unsigned unit_exception_bits = 0x3F;     // the six exception bits of both units
constexpr unsigned sse_mask_shift = 7;             // MXCSR masks start at bit 7

struct bit_pair {
    unsigned interface_bit;  // fpe.hpp and _controlfp_s
    unsigned unit_bit;       // x87 / SSE order
};
constexpr bit_pair bit_table[] = {
    {0x10, 0x01},     // invalid operation
    {0x80000, 0x02},  // denormal operand
    {0x08, 0x04},     // division by zero
    {0x04, 0x08},     // overflow
    {0x02, 0x10},     // underflow
    {0x01, 0x20},     // inexact result
};

unsigned to_unit(unsigned interface_mask) noexcept {
    unsigned bits = 0;
    for (bit_pair const& p : bit_table) {
        if ((interface_mask & p.interface_bit) != 0) bits |= p.unit_bit;
    }
    return bits;
}

unsigned to_interface(unsigned unit_bits) noexcept {
    unsigned mask = 0;
    for (bit_pair const& p : bit_table) {
        if ((unit_bits & p.unit_bit) != 0) mask |= p.interface_bit;
    }
    return mask;
}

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
    unsigned const x87_masked = read_x87_control() & unit_exception_bits;
    unsigned const sse_masked = (read_sse_control() >> sse_mask_shift) & unit_exception_bits;
    *enabled = (~control & exception_mask_bits) | to_interface((~x87_masked | ~sse_masked) & unit_exception_bits);
    return 0;
}

int write_fp_enabled(unsigned enabled) noexcept {
    unsigned int control = 0;
    if (int const error = ::_controlfp_s(&control, ~enabled & exception_mask_bits, exception_mask_bits); error != 0)
        return error;
    unsigned const masked = ~to_unit(enabled) & unit_exception_bits;
    std::uint16_t const cw = read_x87_control();
    write_x87_control(static_cast<std::uint16_t>((cw & ~unit_exception_bits) | masked));
    std::uint32_t const csr = read_sse_control();
    write_sse_control((csr & ~(unit_exception_bits << sse_mask_shift)) | (masked << sse_mask_shift));
    return 0;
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
