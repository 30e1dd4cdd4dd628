#include <tarvik/execution_monitor/fpe.hpp>

#include <gtest/gtest.h>

#include <cfenv>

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
    EXPECT_EQ(fpe::enable(before), 0u);
    EXPECT_EQ(fpe::enable(0), wanted);
}

TEST_F(Fpe, BitsOutsideTheSixExceptionsHaveNoEffect) {
    EXPECT_EQ(fpe::enable(0x100 | fpe::inexact), 0u);
    EXPECT_EQ(fpe::enable(0), static_cast<unsigned>(fpe::inexact));
}

TEST_F(Fpe, EachBitTrapsTheMatchingExceptionOfTheUnit) {
    struct row {
        unsigned bit;
        int fenv_flag;
    };
    for (row const& r : {row{fpe::inexact, FE_INEXACT}, row{fpe::underflow, FE_UNDERFLOW},
                         row{fpe::overflow, FE_OVERFLOW}, row{fpe::divide_by_zero, FE_DIVBYZERO},
                         row{fpe::invalid, FE_INVALID}}) {
        fpe::enable(r.bit);
        EXPECT_EQ(fegetexcept(), r.fenv_flag) << r.bit;
        fpe::disable(r.bit);
        EXPECT_EQ(fegetexcept(), 0) << r.bit;
    }
}

}  // namespace
