// The floating-point exception masks as the C library's environment sees them.
#include <tarvik/execution_monitor/fpe.hpp>

#include <gtest/gtest.h>

#include <cfenv>

namespace {

namespace fpe = tarvik::fpe;

// Leaves every exception masked again, whatever a test did.
class FpeEnvironment : public ::testing::Test {
protected:
    void SetUp() override { fpe::disable(fpe::all_exceptions); }
    void TearDown() override { fpe::disable(fpe::all_exceptions); }
};

TEST_F(FpeEnvironment, EachBitTrapsTheMatchingExceptionOfTheUnit) {
    struct row {
        unsigned bit;
        int fenv_flag;
    };
    for (row const& r :
         {row{fpe::inexact, FE_INEXACT}, row{fpe::underflow, FE_UNDERFLOW}, row{fpe::overflow, FE_OVERFLOW},
          row{fpe::divide_by_zero, FE_DIVBYZERO}, row{fpe::invalid, FE_INVALID}}) {
        fpe::enable(r.bit);
        EXPECT_EQ(fegetexcept(), r.fenv_flag) << r.bit;
        fpe::disable(r.bit);
        EXPECT_EQ(fegetexcept(), 0) << r.bit;
    }
}

}  // namespace
