/*
 * Tests that fpe::enable and fpe::disable each return the set of exceptions that was unmasked
 * before the call, so enable(0) reads that set without changing it. The fixture masks every
 * exception before and after each test, which is why each test can expect the empty set at its
 * start.
 */
#include <tarvik/execution_monitor/fpe.hpp>

#include <gtest/gtest.h>

namespace {

namespace fpe = tarvik::fpe;

// Leaves every exception masked again, whatever a test did.
class Fpe : public ::testing::Test {
protected:
    void SetUp() override { fpe::disable(fpe::all_exceptions); }
    void TearDown() override { fpe::disable(fpe::all_exceptions); }
};

TEST_F(Fpe, EnableZeroChangesNothingAndReportsTheEnabledSet) {
    EXPECT_EQ(fpe::enable(0), 0u);
    fpe::enable(fpe::divide_by_zero | fpe::overflow);
    EXPECT_EQ(fpe::enable(0), fpe::divide_by_zero | fpe::overflow);
    EXPECT_EQ(fpe::enable(0), fpe::divide_by_zero | fpe::overflow);
}

TEST_F(Fpe, DisableAllReturnsWhatWasEnabledAndEnableOfItRestoresIt) {
    unsigned const wanted = fpe::invalid | fpe::denormal | fpe::underflow;
    fpe::enable(wanted);
    unsigned const before = fpe::disable(fpe::all_exceptions);
    EXPECT_EQ(before, wanted);
    EXPECT_EQ(fpe::enable(0), 0u);
    // Returns 0 because the disable above left nothing unmasked; the enable(0) after it shows the
    // earlier set is back.
    EXPECT_EQ(fpe::enable(before), 0u);
    EXPECT_EQ(fpe::enable(0), wanted);
}

TEST_F(Fpe, BitsOutsideTheSixExceptionsHaveNoEffect) {
    // The 0x100 bit is not one of the six exceptions: it is dropped, and only inexact ends up
    // enabled.
    EXPECT_EQ(fpe::enable(0x100 | fpe::inexact), 0u);
    EXPECT_EQ(fpe::enable(0), static_cast<unsigned>(fpe::inexact));
}

}  // namespace
