// Reading and writing the floating-point control state that every context
// keeps for itself: the SSE control and status register and the x87 control
// word.
#ifndef TARVIK_LIBS_CONTEXT_TEST_FP_CONTROL_HPP
#define TARVIK_LIBS_CONTEXT_TEST_FP_CONTROL_HPP

#include <cstdint>

inline std::uint32_t read_mxcsr() {
    std::uint32_t value;
    asm volatile("stmxcsr %0" : "=m"(value));
    return value;
}
inline void write_mxcsr(std::uint32_t value) { asm volatile("ldmxcsr %0" : : "m"(value)); }

inline std::uint16_t read_x87_control() {
    std::uint16_t value;
    asm volatile("fnstcw %0" : "=m"(value));
    return value;
}
inline void write_x87_control(std::uint16_t value) { asm volatile("fldcw %0" : : "m"(value)); }

// Restores both control words at the end of a scope, so a test that changes
// them leaves the thread as it found it.
class fp_control_guard {
public:
    fp_control_guard() : mxcsr_(read_mxcsr()), x87_(read_x87_control()) {}
    ~fp_control_guard() {
        write_mxcsr(mxcsr_);
        write_x87_control(x87_);
    }
    fp_control_guard(const fp_control_guard&) = delete;
    fp_control_guard& operator=(const fp_control_guard&) = delete;

private:
    std::uint32_t mxcsr_;
    std::uint16_t x87_;
};

#endif
