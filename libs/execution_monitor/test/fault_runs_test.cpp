// Real faults under `execute`, in a child program: the report of each fault
// kind, a thousand faults in a row, faults the monitor declines, and the
// process state after the runs.
#include <gtest/gtest.h>

#include "emulation.hpp"

#include <signal.h>

#include <regex>
#include <string>
#include <vector>

#include "monitor_child.hpp"

namespace {

using test_support::child_result;
using test_support::run_child;
using lines = std::vector<std::string>;

// Runs the fault runner program with one scenario argument and optional environment changes, and
// returns its exit code or signal together with its output.
child_result run_scenario(std::string const& scenario, test_support::environment_changes env = {}) {
    return run_child(FAULT_RUNNER_PATH, {scenario}, env);
}

// The "table" scenario prints one line per fault, kind then text, then "returned 1" and "state
// restored", and must exit 0.
TEST(FaultRuns, EachFaultKindIsReportedWithItsKindAndText) {
    TARVIK_SKIP_UNDER_EMULATOR();
    child_result const c = run_scenario("table");
    EXPECT_EQ(c.exit_code, 0) << c.err;
    // The third expected line is copied from the child's own output, so the list comparison cannot
    // fail on it; its prefix and write direction are checked separately below.
    EXPECT_EQ(c.out_lines(),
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
    // Stops the test before indexing element 2 when the child printed too few lines.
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
    // Matches one frame line: an optional space, a frame number, "# 0x", then exactly two hex
    // digits per pointer byte, e.g. 16 digits with 8-byte pointers.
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
    // The overflow report must follow directly after the write fault's frames.
    std::size_t const overflow = 2 + write_frames;
    ASSERT_GT(out.size(), overflow + 1) << c.out;
    EXPECT_EQ(out[overflow], "225 stack overflow");
    EXPECT_EQ(out[overflow + 1], "stack trace of the faulting thread:");
    EXPECT_EQ(frames_from(overflow + 2), 64u) << c.out;
    // The last two lines confirm 1000 traced faults and a restored process state.
    EXPECT_EQ(lines(out.end() - 2, out.end()), (lines{"1000 traces", "state restored"}));
}

// Runs even under the emulator: 1000 faults, each reported, and the child then reports its process
// state as restored.
TEST(FaultRuns, AThousandFaultsInARowLeaveTheProcessStateAsItWas) {
    child_result const c = run_scenario("repeat");
    EXPECT_EQ(c.exit_code, 0) << c.err;
    EXPECT_EQ(c.out_lines(), (lines{"1000 faults reported", "state restored"}));
}

// With system errors off and only floating-point traps on, the divide by zero is reported as 210,
// but the later access violation is not taken and kills the child with SIGSEGV.
TEST(FaultRuns, FloatingPointTrapsWithoutSystemErrorsLeaveAccessViolationsAlone) {
    TARVIK_SKIP_UNDER_EMULATOR();
    child_result const c = run_scenario("fp_only");
    EXPECT_EQ(c.signal, SIGSEGV);
    EXPECT_EQ(c.out_lines(), lines{"210 floating point divide by zero"});
}

// A breakpoint the monitor does not take is not stepped over: the child dies from SIGTRAP before
// printing anything.
TEST(FaultRuns, ADeclinedBreakpointEndsTheProcessInsteadOfBeingSkipped) {
    child_result const c = run_scenario("declined_breakpoint");
    EXPECT_EQ(c.signal, SIGTRAP) << c.out;
    EXPECT_EQ(c.out, "");
}

// After a signal the process ignores is sent to it, the same child still reports a breakpoint as
// 210 and exits 0.
TEST(FaultRuns, AnIgnoredSignalSentByAProcessLeavesTheRunCatchingFaults) {
    child_result const c = run_scenario("ignored_signal_sent");
    EXPECT_EQ(c.exit_code, 0) << c.err;
    EXPECT_EQ(c.out_lines(), (lines{"210 breakpoint encountered", "state restored"}));
}

// A fault the monitor declines reaches the handler installed before the run, and the scenario
// expects exit code 42 from that handler.
TEST(FaultRuns, ADeclinedFaultGoesToTheHandlerInstalledBefore) {
    TARVIK_SKIP_UNDER_EMULATOR();
    child_result const c = run_scenario("previous_handler");
    EXPECT_EQ(c.exit_code, 42);
    EXPECT_EQ(c.out_lines(), lines{"210 floating point divide by zero"});
}

// The inner run declines the access violation, so the outer run reports it as 225.
TEST(FaultRuns, AnInnerRunThatDeclinesLeavesTheFaultToTheOuterRun) {
    child_result const c = run_scenario("nested");
    EXPECT_EQ(c.exit_code, 0) << c.err;
    EXPECT_EQ(c.out_lines(), (lines{"225 memory access violation", "state restored"}));
}

// Gets the test debugger's path as a second argument; the expected lines, printed by the child in
// this order, include the run returning 3 after the break instead of failing.
TEST(FaultRuns, UnderADebuggerTheMonitorLeavesFaultsToIt) {
    TARVIK_SKIP_UNDER_EMULATOR();
    child_result const c = run_child(FAULT_RUNNER_PATH, {"under_debugger", TEST_DEBUGGER_PATH});
    EXPECT_EQ(c.exit_code, 0) << c.err;
    EXPECT_EQ(c.out_lines(), (lines{"under_debugger: 1", "attach_debugger: 0", "after break", "returned 3",
                                    "catch_system_errors: 0", "under_debugger: 0", "state restored"}));
}

TEST(FaultRuns, AutoStartedDebuggerTakesOverTheFault) {
    TARVIK_SKIP_UNDER_EMULATOR();
    // The debugger attaches, then the fault runs again under it; the test
    // debugger detaches at once, so the fault ends the process.
    child_result const c =
        run_scenario("auto_debugger", {{"TARVIK_DEBUGGER", std::string(TEST_DEBUGGER_PATH) + " %d %d"}});
    EXPECT_EQ(c.signal, SIGSEGV) << c.out << c.err;
    EXPECT_NE(c.err.find("test_debugger: attached to"), std::string::npos) << c.err;
    EXPECT_EQ(c.out, "");
}

// As above for a breakpoint: the debugger attaches, the process ends with SIGTRAP, and nothing
// reaches stdout.
TEST(FaultRuns, AutoStartedDebuggerTakesOverABreakpoint) {
    TARVIK_SKIP_UNDER_EMULATOR();
    child_result const c =
        run_scenario("auto_debugger_breakpoint", {{"TARVIK_DEBUGGER", std::string(TEST_DEBUGGER_PATH) + " %d %d"}});
    EXPECT_EQ(c.signal, SIGTRAP) << c.out << c.err;
    EXPECT_NE(c.err.find("test_debugger: attached to"), std::string::npos) << c.err;
    EXPECT_EQ(c.out, "");
}

}  // namespace
