// The floating-point exception masks in the run-time's control word and in
// both units.
#include <tarvik/execution_monitor/fpe.hpp>

#include <gtest/gtest.h>

#include <float.h>

#include <cstdint>

namespace {

namespace fpe = tarvik::fpe;

constexpr unsigned status_divide_by_zero = 0x8;  // in the run-time's status word

class FpeUnits : public ::testing::Test {
protected:
    // Masking every exception before and after each test means that no test starts with a trap
    // armed, and no trap it leaves unmasked can fault a later test.
    void SetUp() override { fpe::disable(fpe::all_exceptions); }
    void TearDown() override { fpe::disable(fpe::all_exceptions); }
};

// A mask of 0 changes no bits, so the call only reads the current control word.
unsigned control_word_masks() {
    unsigned int control = 0;
    _controlfp_s(&control, 0, 0);
    return control & _MCW_EM;
}
unsigned x87_masks() {
    std::uint16_t cw;
    __asm__ volatile("fnstcw %0" : "=m"(cw));
    // The low six bits of the x87 control word are its exception masks; 0x3F means all six are
    // masked.
    return cw & 0x3Fu;
}
unsigned sse_masks() {
    std::uint32_t csr;
    __asm__ volatile("stmxcsr %0" : "=m"(csr));
    // The MXCSR masks sit in bits 7 to 12; shifting them down lines them up with the x87 order for
    // the same comparison.
    return (csr >> 7) & 0x3Fu;
}

TEST_F(FpeUnits, EachBitUnmasksTheMatchingExceptionEverywhere) {
    struct row {
        unsigned bit;
        unsigned unit_bit;  // x87 / SSE order
    };
    // The run-time's bits differ from the units' bit order, so each row pairs them, e.g. invalid
    // is 0x01 and denormal is 0x02 in both units.
    for (row const& r : {row{fpe::inexact, 0x20}, row{fpe::underflow, 0x10}, row{fpe::overflow, 0x08},
                         row{fpe::divide_by_zero, 0x04}, row{fpe::invalid, 0x01}, row{fpe::denormal, 0x02}}) {
        fpe::enable(r.bit);
        EXPECT_EQ(control_word_masks(), _MCW_EM & ~r.bit) << r.bit;
        // Enabling only divide_by_zero leaves 0x3F & ~0x04 = 0x3B, with every other exception
        // still masked.
        EXPECT_EQ(x87_masks(), 0x3Fu & ~r.unit_bit) << r.bit;
        EXPECT_EQ(sse_masks(), 0x3Fu & ~r.unit_bit) << r.bit;
        fpe::disable(r.bit);
        EXPECT_EQ(control_word_masks(), static_cast<unsigned>(_MCW_EM)) << r.bit;
        EXPECT_EQ(x87_masks(), 0x3Fu) << r.bit;
        EXPECT_EQ(sse_masks(), 0x3Fu) << r.bit;
    }
}

TEST_F(FpeUnits, PendingFlagsAreClearedBeforeAnExceptionIsUnmasked) {
    volatile double zero = 0.0;
    volatile double quotient = 1.0 / zero;  // masked: sets the flag only
    (void)quotient;
    // This confirms the flag is really pending, so the check after enable proves that enable
    // cleared it.
    EXPECT_NE(_statusfp() & status_divide_by_zero, 0u);
    fpe::enable(fpe::divide_by_zero);  // a pending flag would trap at the next instruction
    EXPECT_EQ(_statusfp() & status_divide_by_zero, 0u);
}

}  // namespace
