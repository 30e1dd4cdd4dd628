// The exception bits of the x86 floating-point units and their translation
// to the interface bits of fpe.hpp. Both units share one order:
//
//   x87 control word / status word:  [5: P | 4: U | 3: O | 2: Z | 1: D | 0: I]
//   MXCSR: flags in bits 0-5, masks in bits 7-12, same order
//
// A set mask bit means "masked" (no trap).
#ifndef TARVIK_EXECUTION_MONITOR_SRC_FP_UNIT_BITS_HPP
#define TARVIK_EXECUTION_MONITOR_SRC_FP_UNIT_BITS_HPP

#include <cstdint>

namespace tarvik::monitor_platform::fp_unit {

constexpr unsigned exception_bits = 0x3F;      // the six exception bits of both units
constexpr unsigned sse_mask_shift = 7;         // MXCSR masks start at bit 7
constexpr std::uint32_t sse_flag_bits = 0x3F;  // MXCSR flags: bits 0-5

struct bit_pair {
    unsigned interface_bit;  // fpe.hpp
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

constexpr unsigned to_unit(unsigned interface_mask) noexcept {
    unsigned bits = 0;
    for (bit_pair const& p : bit_table) {
        if ((interface_mask & p.interface_bit) != 0) bits |= p.unit_bit;
    }
    return bits;
}

constexpr unsigned to_interface(unsigned unit_bits) noexcept {
    unsigned mask = 0;
    for (bit_pair const& p : bit_table) {
        if ((unit_bits & p.unit_bit) != 0) mask |= p.interface_bit;
    }
    return mask;
}

inline std::uint16_t read_x87_control() noexcept {
    std::uint16_t cw;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    return cw;
}
inline void write_x87_control(std::uint16_t cw) noexcept { __asm__ volatile("fldcw %0" : : "m"(cw)); }
inline std::uint32_t read_sse_control() noexcept {
    std::uint32_t csr;
    __asm__ volatile("stmxcsr %0" : "=m"(csr));
    return csr;
}
inline void write_sse_control(std::uint32_t csr) noexcept { __asm__ volatile("ldmxcsr %0" : : "m"(csr)); }

// The x87 status word bits that `fnclex` clears: the six exception flags,
// the stack fault (6), the error summary (7) and busy (15) bits.
constexpr std::uint16_t x87_clearable_status = 0x80FF;

inline std::uint16_t read_x87_status() noexcept {
    std::uint16_t sw;
    __asm__ volatile("fnstsw %0" : "=m"(sw));
    return sw;
}

// Clears the pending exception flags of both units. A unit whose flags are
// all clear is only read: writing its state is far slower than reading it.
inline void clear_status() noexcept {
    if ((read_x87_status() & x87_clearable_status) != 0) __asm__ volatile("fnclex");
    std::uint32_t const csr = read_sse_control();
    if ((csr & sse_flag_bits) != 0) write_sse_control(csr & ~sse_flag_bits);
}

// The exceptions that trap in either unit, in interface bits.
inline unsigned enabled_in_units() noexcept {
    unsigned const x87_masked = read_x87_control() & exception_bits;
    unsigned const sse_masked = (read_sse_control() >> sse_mask_shift) & exception_bits;
    return to_interface((~x87_masked | ~sse_masked) & exception_bits);
}

// Makes exactly the exceptions in `enabled` (interface bits) trap, in both
// units. A control word that already says so is not written again.
inline void enable_in_units(unsigned enabled) noexcept {
    unsigned const masked = ~to_unit(enabled) & exception_bits;
    std::uint16_t const cw = read_x87_control();
    std::uint16_t const new_cw = static_cast<std::uint16_t>((cw & ~exception_bits) | masked);
    if (new_cw != cw) write_x87_control(new_cw);
    std::uint32_t const csr = read_sse_control();
    std::uint32_t const new_csr = (csr & ~(exception_bits << sse_mask_shift)) | (masked << sse_mask_shift);
    if (new_csr != csr) write_sse_control(new_csr);
}

// The whole floating-point control state of the calling thread (rounding,
// precision and masks), kept across a fault: a fault handler starts with a
// reset unit, and leaving it by a jump would keep that state.
struct control_state {
    std::uint32_t sse_control;  // MXCSR with its flag bits
    std::uint16_t x87_control;  // x87 control word
};

inline control_state save_controls() noexcept { return {read_sse_control(), read_x87_control()}; }

// Clears pending flags (a restored mask would otherwise trap on them at the
// next instruction), then puts back saved control words.
inline void restore_controls(control_state const& state) noexcept {
    __asm__ volatile("fnclex");
    write_sse_control(state.sse_control);
    write_x87_control(state.x87_control);
}

}  // namespace tarvik::monitor_platform::fp_unit

#endif
