// Real faults under `execute`, in a child program: the report of each fault
// kind, a thousand faults in a row, faults the monitor declines, runs
// without the alternate stack, faults on two threads, and the process state
// after the runs.
#include <gtest/gtest.h>

#include "emulation.hpp"

#include <signal.h>

#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "monitor_child.hpp"

namespace {

using test_support::child_result;
using test_support::run_child;
using lines = std::vector<std::string>;

child_result run_scenario(std::string const& scenario, test_support::environment_changes env = {}) {
    return run_child(FAULT_RUNNER_PATH, {scenario}, env);
}

TEST(FaultRuns, EachFaultKindIsReportedWithItsKindAndText) {
    TARVIK_SKIP_UNDER_EMULATOR();
    child_result const c = run_scenario("table");
    EXPECT_EQ(c.exit_code, 0) << c.err;
    EXPECT_EQ(
        c.out_lines(),
        (lines{
            "225 memory access violation occurred at address 0x00000010, while attempting to  write to an "
            "inaccessible (or protected) address",
            "225 memory access violation",
            c.out_lines().size() > 2 ? c.out_lines()[2] : "",  // address varies: checked below
            "210 integer divide by zero",
            "210 integer overflow",
            "210 integer overflow",
            "225 illegal instruction",
            "225 tried to execute an instruction whose operation is not allowed in the current machine mode",
            "210 breakpoint encountered",
            "210 unrecognized exception. Id: 0x80000004",
            "225 access to a memory page that is not present",
            "225 stack overflow",
            "210 floating point divide by zero",
            "210 operand of floating point operation is denormal",
            "210 exponent of a floating-point operation is greater than the magnitude allowed by the "
            "corresponding type",
            "210 floating point error",
            "returned 1",
            "state restored",
        }));
    ASSERT_GT(c.out_lines().size(), 2u);
    std::string const read_only = c.out_lines()[2];
    EXPECT_EQ(read_only.rfind("225 memory access violation occurred at address 0x", 0), 0u) << read_only;
    EXPECT_NE(read_only.find("while attempting to  write to an inaccessible (or protected) address"),
              std::string::npos);
}

// Without a stack-trace library in the program, the attached trace shows
// addresses; a stack overflow's trace is walked from the alternate stack and
// cut at the record's 64 frames.
TEST(FaultRuns, AttachedTracesWithoutAStackTraceLibraryShowAddresses) {
    TARVIK_SKIP_UNDER_EMULATOR();
    child_result const c = run_scenario("trace");
    EXPECT_EQ(c.exit_code, 0) << c.err;
    lines const out = c.out_lines();
    std::regex const address_line(" ?[0-9]+# 0x[0-9A-F]{" + std::to_string(2 * sizeof(void*)) + "}");
    // Counts the address lines from `first` on.
    auto frames_from = [&](std::size_t first) {
        std::size_t n = 0;
        while (first + n < out.size() && std::regex_match(out[first + n], address_line)) ++n;
        return n;
    };
    ASSERT_GE(out.size(), 4u) << c.out;
    EXPECT_EQ(out[0],
              "225 memory access violation occurred at address 0x00000010, while attempting to  write to an "
              "inaccessible (or protected) address");
    EXPECT_EQ(out[1], "stack trace of the faulting thread:");
    std::size_t const write_frames = frames_from(2);
    EXPECT_GE(write_frames, 3u) << c.out;  // the fault, the monitor's calls, main
    std::size_t const overflow = 2 + write_frames;
    ASSERT_GT(out.size(), overflow + 1) << c.out;
    EXPECT_EQ(out[overflow], "225 stack overflow");
    EXPECT_EQ(out[overflow + 1], "stack trace of the faulting thread:");
    EXPECT_EQ(frames_from(overflow + 2), 64u) << c.out;
    EXPECT_EQ(lines(out.end() - 2, out.end()), (lines{"1000 traces", "state restored"}));
}

// One scenario of the fault runner: how its process ends and what it prints.
struct fault_run {
    char const* name;                    // the test's name
    char const* scenario;                // the runner's argument
    int exit_code;                       // the exit status, or -1 when a signal ends it
    int signal;                          // the signal that ends it, or 0
    lines out;                           // standard output, line by line
    bool needs_processor_traps;          // traps or ptrace that an emulator does not offer
    bool names_debugger = false;         // the test debugger as the runner's second argument
    bool auto_debugger = false;          // the test debugger as the configured debugger
    char const* err_contains = nullptr;  // a text that standard error holds
};

std::string const access_violation_at_16 =
    "225 memory access violation occurred at address 0x00000010, while attempting to  write to an "
    "inaccessible (or protected) address";

std::vector<fault_run> const fault_runs = {
    {"AThousandFaultsInARowLeaveTheProcessStateAsItWas",
     "repeat",
     0,
     0,
     {"1000 faults reported", "state restored"},
     false},
    {"FloatingPointTrapsWithoutSystemErrorsLeaveAccessViolationsAlone",
     "fp_only",
     -1,
     SIGSEGV,
     {"210 floating point divide by zero"},
     true},
    {"ADeclinedBreakpointEndsTheProcessInsteadOfBeingSkipped", "declined_breakpoint", -1, SIGTRAP, {}, false},
    {"AnIgnoredSignalSentByAProcessLeavesTheRunCatchingFaults",
     "ignored_signal_sent",
     0,
     0,
     {"210 breakpoint encountered", "state restored"},
     false},
    {"ADeclinedFaultGoesToTheHandlerInstalledBefore",
     "previous_handler",
     42,
     0,
     {"210 floating point divide by zero"},
     true},
    {"AnInnerRunThatDeclinesLeavesTheFaultToTheOuterRun",
     "nested",
     0,
     0,
     {"225 memory access violation", "state restored"},
     false},
    {"UnderADebuggerTheMonitorLeavesFaultsToIt",
     "under_debugger",
     0,
     0,
     {"under_debugger: 1", "attach_debugger: 0", "after break", "returned 3", "catch_system_errors: 0",
      "under_debugger: 0", "state restored"},
     true,
     true},
    // The debugger attaches, then the fault runs again under it; the test
    // debugger detaches at once, so the fault ends the process.
    {"AutoStartedDebuggerTakesOverTheFault",
     "auto_debugger",
     -1,
     SIGSEGV,
     {},
     true,
     false,
     true,
     "test_debugger: attached to"},
    {"AutoStartedDebuggerTakesOverABreakpoint",
     "auto_debugger_breakpoint",
     -1,
     SIGTRAP,
     {},
     true,
     false,
     true,
     "test_debugger: attached to"},
    {"WithoutTheAlternateStackFaultsAreStillReported",
     "no_alternate_stack",
     0,
     0,
     {access_violation_at_16, "210 integer divide by zero", "state restored"},
     false},
    {"WithoutTheAlternateStackAStackOverflowEndsTheProcess",
     "no_alternate_stack_overflow",
     -1,
     SIGSEGV,
     {},
     false},
    {"AFaultEndsTheRunOfItsOwnThreadOnly",
     "faults_on_two_threads",
     0,
     0,
     {"first thread: returned 7", "second thread: " + access_violation_at_16, "state restored"},
     false},
    {"SignalsBlockedBeforeAFaultStayBlockedAfterIt",
     "signals_blocked_by_caller",
     0,
     0,
     {access_violation_at_16, "210 integer divide by zero", "210 breakpoint encountered",
      access_violation_at_16, "blocked after the function's own block: SIGUSR2 1, SIGSEGV 0",
      "state restored"},
     false},
    {"AFaultOnAThreadWithoutARunEndsTheProcess", "fault_outside_runs", -1, SIGSEGV, {"run active"}, false},
};

// Names the row in failure messages.
void PrintTo(fault_run const& r, std::ostream* os) { *os << "scenario " << r.scenario; }

class FaultRun : public ::testing::TestWithParam<fault_run> {};

TEST_P(FaultRun, EndsAndPrintsAsDescribed) {
    fault_run const& r = GetParam();
    if (r.needs_processor_traps) {
        TARVIK_SKIP_UNDER_EMULATOR();
    }
    std::vector<std::string> arguments{r.scenario};
    if (r.names_debugger) arguments.push_back(TEST_DEBUGGER_PATH);
    test_support::environment_changes env;
    if (r.auto_debugger) env["TARVIK_DEBUGGER"] = std::string(TEST_DEBUGGER_PATH) + " %d %d";
    child_result const c = run_child(FAULT_RUNNER_PATH, arguments, env);
    if (r.signal != 0) {
        EXPECT_EQ(c.signal, r.signal) << "exit code " << c.exit_code << "\n" << c.out << c.err;
    } else {
        EXPECT_EQ(c.signal, 0) << c.out << c.err;
        EXPECT_EQ(c.exit_code, r.exit_code) << c.out << c.err;
    }
    EXPECT_EQ(c.out_lines(), r.out);
    if (r.err_contains != nullptr) {
        EXPECT_NE(c.err.find(r.err_contains), std::string::npos) << c.err;
    }
}

INSTANTIATE_TEST_SUITE_P(FaultRuns, FaultRun, ::testing::ValuesIn(fault_runs),
                         [](::testing::TestParamInfo<fault_run> const& info) { return info.param.name; });

}  // namespace
