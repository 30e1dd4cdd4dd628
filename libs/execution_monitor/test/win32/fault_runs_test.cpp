// Real structured exceptions under `execute`, in a child program: the report
// of each fault kind, a thousand faults in a row, runs on several threads,
// faults the monitor declines, and the debugger it starts or runs under.
#include <gtest/gtest.h>

#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

#include "monitor_child.hpp"

namespace {

using test_support::child_result;
using lines = std::vector<std::string>;

child_result run_scenario(std::string const& scenario) {
    return test_support::run_child(test_support::program_path(FAULT_RUNNER_NAME), {scenario});
}

TEST(FaultRuns, EachFaultKindIsReportedWithItsKindAndText) {
    child_result const c = run_scenario("table");
    EXPECT_EQ(c.exit_code, 0u) << c.err;
    lines const out = c.out_lines();
    ASSERT_EQ(out.size(), 26u) << c.out;
    lines const addressed{out[2], out[3]};  // the pages' addresses vary: checked below
    EXPECT_EQ(out,
              (lines{
                  "225 memory access violation occurred at address 0x00000010, while attempting to  write to "
                  "an inaccessible (or protected) address",
                  "225 memory access violation",
                  out[2],
                  out[3],
                  "210 integer divide by zero",
                  // The most negative value divided by -1: Wine reports it as a division by zero.
                  out[5] == "210 integer overflow" ? out[5] : "210 integer divide by zero",
                  "225 illegal instruction",
                  "225 tried to execute an instruction whose operation is not allowed in the current machine "
                  "mode",
                  "210 breakpoint encountered",
                  "225 stack overflow",
                  "225 stack overflow",
                  "210 data misalignment",
                  "210 array bounds exceeded",
                  "225 access to a memory page that is not present",
                  "210 unrecognized exception. Id: 0x80000004",
                  "210 unrecognized exception. Id: 0xe0000001",
                  "210 unrecognized exception. Id: 0xe0000001",
                  "205 std::runtime_error: thrown, not a fault",
                  "210 floating point divide by zero",
                  "210 floating point divide by zero",
                  // An emulated processor may not flag denormal operands: then there is nothing to trap.
                  out[20] == "the processor does not flag denormal operands"
                      ? out[20]
                      : "210 operand of floating point operation is denormal",
                  "210 exponent of a floating-point operation is greater than the magnitude allowed by the "
                  "corresponding type",
                  "210 floating point error",
                  "returned 1",
                  "returned 3",
                  "state restored",
              }));
    EXPECT_EQ(out[2].rfind("225 memory access violation occurred at address 0x", 0), 0u) << out[2];
    EXPECT_NE(out[2].find("while attempting to  write to an inaccessible (or protected) address"),
              std::string::npos);
    EXPECT_EQ(out[3].rfind("225 memory access violation occurred at address 0x", 0), 0u) << out[3];
    EXPECT_NE(out[3].find("while attempting to  read inaccessible data"), std::string::npos);
}

// One scenario of the fault runner: how its process ends and what it prints.
struct fault_run {
    char const* name;             // the test's name
    char const* scenario;         // the runner's argument
    bool fails;                   // the process ends with a non-zero exit code (an unhandled fault)
    lines out;                    // standard output, line by line
    bool under_debugger = false;  // the runner is started by the test debugger
};

std::vector<fault_run> const fault_runs = {
    {"AThousandFaultsInARowLeaveTheProcessStateAsItWas",
     "repeat",
     false,
     {"1000 faults reported", "state restored"}},
    {"FaultsRightBelowTheGuardedCallAreReported",
     "shallow",
     false,
     {"210 integer divide by zero", "225 memory access violation", "returned 7", "state restored"}},
    {"FaultsAndOverflowsInsideAContextAreReportedAndTheThreadGetsItsStackBack",
     "context",
     false,
     {"225 memory access violation occurred at address 0x00000010, while attempting to  write to an "
      "inaccessible (or protected) address",
      "210 integer divide by zero", "225 stack overflow", "225 stack overflow", "225 stack overflow",
      "state restored"}},
    {"AThousandFaultsInARowInsideAContextLeaveTheProcessStateAsItWas",
     "context_repeat",
     false,
     {"1000 faults reported", "state restored"}},
    {"RunsOnSeveralThreadsReportTheirOwnFaults",
     "threads",
     false,
     {"400 faults reported on their threads", "state restored"}},
    {"FloatingPointTrapsWithoutSystemErrorsLeaveAccessViolationsAlone",
     "fp_only",
     true,
     {"210 floating point divide by zero"}},
    {"AnInnerRunThatDeclinesLeavesTheFaultToTheOuterRun",
     "nested",
     false,
     {"225 memory access violation", "inner: 225 memory access violation", "returned 5", "state restored"}},
    // The tests run with the system's debugger disabled: nothing can attach.
    {"ABreakWithoutADebuggerIsDeclinedAndReturns",
     "break_without_debugger",
     false,
     {"after break", "state restored"}},
    {"UnderADebuggerTheMonitorLeavesFaultsToIt",
     "under_debugger",
     false,
     {"under_debugger: 1", "attach_debugger: 0", "after break", "returned 3", "catch_system_errors: 0",
      "state restored"},
     true},
};

// Names the row in failure messages.
void PrintTo(fault_run const& r, std::ostream* os) { *os << "scenario " << r.scenario; }

class FaultRun : public ::testing::TestWithParam<fault_run> {};

TEST_P(FaultRun, EndsAndPrintsAsDescribed) {
    fault_run const& r = GetParam();
    child_result const c =
        r.under_debugger
            ? test_support::run_child(test_support::program_path(TEST_DEBUGGER_NAME),
                                      {"launch", test_support::program_path(FAULT_RUNNER_NAME), r.scenario})
            : run_scenario(r.scenario);
    if (r.fails) {
        EXPECT_NE(c.exit_code, 0u) << c.out << c.err;
    } else {
        EXPECT_EQ(c.exit_code, 0u) << c.out << c.err;
    }
    EXPECT_EQ(c.out_lines(), r.out);
}

INSTANTIATE_TEST_SUITE_P(FaultRuns, FaultRun, ::testing::ValuesIn(fault_runs),
                         [](::testing::TestParamInfo<fault_run> const& info) { return info.param.name; });

}  // namespace
