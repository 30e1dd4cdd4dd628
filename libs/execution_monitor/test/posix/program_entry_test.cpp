// The program entry, run for real: a child program whose cpp_main returns,
// throws or faults, with and without the two environment variables.
#include <gtest/gtest.h>

#include "emulation.hpp"

#include <signal.h>

#include <cerrno>
#include <cstring>

#include <string>
#include <vector>

#include "monitor_child.hpp"

namespace {

using test_support::child_result;
using test_support::environment_changes;
using test_support::run_child;

constexpr char errors_line[] = "******** errors detected; see standard output for details ********";

child_result run_program(std::string const& what, environment_changes env = {},
                         std::vector<std::string> const& more = {}) {
    env.emplace("TARVIK_TEST_CATCH_SYSTEM_ERRORS", std::nullopt);
    env.emplace("TARVIK_PRG_MON_CONFIRM", std::nullopt);
    std::vector<std::string> arguments{what};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return run_child(MONITORED_PROGRAM_PATH, arguments, env);
}

using lines = std::vector<std::string>;

TEST(ProgramEntry, SuccessConfirmsOnStandardErrorUnlessTheVariableIsExactlyNo) {
    struct row {
        std::optional<std::string> confirm;
        lines err;
    };
    for (row const& r : {row{std::nullopt, {"no errors detected"}}, row{"no", {}},
                         row{"NO", {"no errors detected"}}, row{"0", {"no errors detected"}}}) {
        child_result const c = run_program("return0", {{"TARVIK_PRG_MON_CONFIRM", r.confirm}});
        EXPECT_EQ(c.exit_code, 0);
        EXPECT_EQ(c.out, "");
        EXPECT_EQ(c.err_lines(), r.err) << (r.confirm ? *r.confirm : "(unset)");
    }
}

TEST(ProgramEntry, NonZeroResultIsReportedWithExitCodeOne) {
    for (std::string const value : {"3", "-1"}) {
        child_result const c = run_program("return" + value);
        EXPECT_EQ(c.exit_code, 1);
        EXPECT_EQ(c.out_lines(), (lines{"", "**** error return code: " + value}));
        EXPECT_EQ(c.err_lines(), lines{errors_line});
    }
}

TEST(ProgramEntry, ArgvReachesCppMainUnchanged) { EXPECT_EQ(run_program("same_argv").exit_code, 0); }

TEST(ProgramEntry, FailuresAreReportedOnStandardOutputWithExitCode200) {
    TARVIK_SKIP_UNDER_EMULATOR();
    struct row {
        char const* what;
        char const* line;
    };
    for (row const& r : {
             row{"throw_c_string", "**** exception(205): C string: something broke"},
             row{"throw_std_string", "**** exception(205): std::string: text in a std::string"},
             row{"throw_runtime_error", "**** exception(205): std::runtime_error: bad things"},
             row{"throw_int", "**** exception(205): unknown type"},
             row{"read_null", "**** exception(225): memory access violation"},
             row{"divide_integer_by_zero", "**** exception(210): integer divide by zero"},
             row{"divide_float_by_zero", "**** exception(210): floating point divide by zero"},
             row{"illegal_instruction", "**** exception(225): illegal instruction"},
             row{"overflow_stack", "**** exception(225): stack overflow"},
         }) {
        child_result const c = run_program(r.what);
        EXPECT_EQ(c.exit_code, 200) << r.what;
        EXPECT_EQ(c.out_lines(), (lines{"", r.line})) << r.what;
        EXPECT_EQ(c.err_lines(), lines{errors_line}) << r.what;
    }
}

TEST(ProgramEntry, WriteToAProtectedPageNamesTheAddress) {
    child_result const c = run_program("write_read_only");
    ASSERT_EQ(c.exit_code, 200);
    lines const out = c.out_lines();
    ASSERT_EQ(out.size(), 3u) << c.out;
    std::string const address = out[0].substr(std::string("page ").size());
    EXPECT_EQ(out[2], "**** exception(225): memory access violation occurred at address 0x" + address +
                          ", while attempting to  write to an inaccessible (or protected) address");
}

TEST(ProgramEntry, FaultsAreNotCaughtWhenTheVariableSaysNo) {
    struct row {
        char const* what;
        int signal;
    };
    for (row const& r : {row{"read_null", SIGSEGV}, row{"divide_integer_by_zero", SIGFPE},
                         row{"illegal_instruction", SIGILL}}) {
        child_result const c = run_program(r.what, {{"TARVIK_TEST_CATCH_SYSTEM_ERRORS", "no"}});
        EXPECT_EQ(c.signal, r.signal) << r.what;
        EXPECT_EQ(c.out, "") << r.what;
    }
    // Only the exact value "no" turns catching off.
    EXPECT_EQ(run_program("read_null", {{"TARVIK_TEST_CATCH_SYSTEM_ERRORS", "No"}}).exit_code, 200);
}

TEST(ProgramEntry, AMonitorThatCannotPrepareItsRunIsReportedAsSuch) {
    // The program registers its own running stack as alternate stack, so the
    // monitor cannot switch stacks.
    child_result const c = run_program("return0", {}, {"inside_alternate_stack"});
    EXPECT_EQ(c.exit_code, 200);
    std::string error_line = "**** error(";
    error_line.append(std::to_string(EPERM)).append("): ").append(std::strerror(EPERM));
    EXPECT_EQ(c.out_lines(), (lines{"", "**** failed to initialize execution monitor.",
                                    "**** expression at fault: sigaltstack", error_line}));
    EXPECT_EQ(c.err_lines(), lines{errors_line});
    // Without system-error catching nothing needs preparing.
    EXPECT_EQ(run_program("return0", {{"TARVIK_TEST_CATCH_SYSTEM_ERRORS", "no"}}, {"inside_alternate_stack"})
                  .exit_code,
              0);
}

TEST(ProgramEntry, AbortIsNotAFault) {
    child_result const c = run_program("abort");
    EXPECT_EQ(c.signal, SIGABRT);
    EXPECT_EQ(c.out, "");
}

}  // namespace
