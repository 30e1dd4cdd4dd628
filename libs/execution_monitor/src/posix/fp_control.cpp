// Floating-point control on x86: the x87 control word and the SSE control and
// status register (MXCSR). Both units share one order of exception bits:
//
//   x87 control word / status word:  [5: P | 4: U | 3: O | 2: Z | 1: D | 0: I]
//   MXCSR: flags in bits 0-5, masks in bits 7-12, same order
//
// A set mask bit means "masked" (no trap). The interface bits of fpe.hpp are
// translated through one table.
#include <cstdint>

#include "../platform.hpp"

namespace tarvik::monitor_platform {
namespace {

constexpr unsigned x87_exception_bits = 0x3F;   // the six exception bits of both units
constexpr unsigned sse_mask_shift = 7;           // MXCSR masks start at bit 7
constexpr std::uint32_t sse_flag_bits = 0x3F;    // MXCSR flags: bits 0-5

struct bit_pair {
    unsigned interface_bit;  // fpe.hpp
    unsigned hardware_bit;   // x87 / SSE order
};
constexpr bit_pair bit_table[] = {
    {0x10, 0x01},     // invalid operation
    {0x80000, 0x02},  // denormal operand
    {0x08, 0x04},     // division by zero
    {0x04, 0x08},     // overflow
    {0x02, 0x10},     // underflow
    {0x01, 0x20},     // inexact result
};

unsigned to_hardware(unsigned interface_mask) noexcept {
    unsigned bits = 0;
    for (bit_pair const& p : bit_table) {
        if ((interface_mask & p.interface_bit) != 0) bits |= p.hardware_bit;
    }
    return bits;
}

unsigned to_interface(unsigned hardware_bits) noexcept {
    unsigned mask = 0;
    for (bit_pair const& p : bit_table) {
        if ((hardware_bits & p.hardware_bit) != 0) mask |= p.interface_bit;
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

void clear_fp_status() noexcept {
    __asm__ volatile("fnclex");
    write_sse_control(read_sse_control() & ~sse_flag_bits);
}

int read_fp_enabled(unsigned* enabled) noexcept {
    unsigned const x87_masked = read_x87_control() & x87_exception_bits;
    unsigned const sse_masked = (read_sse_control() >> sse_mask_shift) & x87_exception_bits;
    // An exception counts as enabled when either unit traps it.
    *enabled = to_interface((~x87_masked | ~sse_masked) & x87_exception_bits);
    return 0;
}

int write_fp_enabled(unsigned enabled) noexcept {
    unsigned const masked = ~to_hardware(enabled) & x87_exception_bits;
    std::uint16_t const cw = read_x87_control();
    write_x87_control(static_cast<std::uint16_t>((cw & ~x87_exception_bits) | masked));
    std::uint32_t const csr = read_sse_control();
    write_sse_control((csr & ~(x87_exception_bits << sse_mask_shift)) | (masked << sse_mask_shift));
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
