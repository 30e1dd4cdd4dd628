// The program entry on Linux: the monitored program run as a child process,
// an uncaught fault and an abort ending it by their signals, and a monitor
// that cannot prepare its run.
#include <gtest/gtest.h>

#include "emulation.hpp"

#include <signal.h>

#include <cerrno>
#include <cstring>

#include <string>
#include <vector>

#include "../program_entry.hpp"
#include "monitor_child.hpp"

namespace {

using test_support::child_result;
using lines = std::vector<std::string>;

constexpr char errors_line[] = "******** errors detected; see standard output for details ********";

child_result run_child_program(std::string const& what, program_entry::environment_changes env = {},
                               std::vector<std::string> const& more = {}) {
    env.emplace("TARVIK_TEST_CATCH_SYSTEM_ERRORS", std::nullopt);
    env.emplace("TARVIK_PRG_MON_CONFIRM", std::nullopt);
    std::vector<std::string> arguments{what};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return test_support::run_child(MONITORED_PROGRAM_PATH, arguments, env);
}

TEST(ProgramEntry, FaultsAreNotCaughtWhenTheVariableSaysNo) {
    struct row {
        char const* what;
        int signal;
    };
    for (row const& r : {row{"read_null", SIGSEGV}, row{"divide_integer_by_zero", SIGFPE},
                         row{"illegal_instruction", SIGILL}}) {
        child_result const c = run_child_program(r.what, {{"TARVIK_TEST_CATCH_SYSTEM_ERRORS", "no"}});
        EXPECT_EQ(c.signal, r.signal) << r.what;
        EXPECT_EQ(c.out, "") << r.what;
    }
}

TEST(ProgramEntry, AMonitorThatCannotPrepareItsRunIsReportedAsSuch) {
    // The program registers its own running stack as alternate stack, so the
    // monitor cannot switch stacks.
    child_result const c = run_child_program("return0", {}, {"inside_alternate_stack"});
    EXPECT_EQ(c.exit_code, 200);
    std::string error_line = "**** error(";
    error_line.append(std::to_string(EPERM)).append("): ").append(std::strerror(EPERM));
    EXPECT_EQ(c.out_lines(), (lines{"", "**** failed to initialize execution monitor.",
                                    "**** expression at fault: sigaltstack", error_line}));
    EXPECT_EQ(c.err_lines(), lines{errors_line});
    // Without system-error catching nothing needs preparing.
    EXPECT_EQ(
        run_child_program("return0", {{"TARVIK_TEST_CATCH_SYSTEM_ERRORS", "no"}}, {"inside_alternate_stack"})
            .exit_code,
        0);
}

TEST(ProgramEntry, AbortIsNotAFault) {
    child_result const c = run_child_program("abort");
    EXPECT_EQ(c.signal, SIGABRT);
    EXPECT_EQ(c.out, "");
}

}  // namespace

namespace program_entry {

program_run run_program(std::string const& what, environment_changes env) {
    child_result const c = run_child_program(what, std::move(env));
    return {c.exit_code, c.out, c.out_lines(), c.err_lines()};
}

char const* fault_skip_reason() {
    return tarvik_test::runs_under_user_mode_emulator() ? tarvik_test::emulator_skip_reason() : nullptr;
}

}  // namespace program_entry
