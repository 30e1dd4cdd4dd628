// The program entry on Windows: the monitored program run as a child process,
// an uncaught fault and an abort ending it by their exit codes.
#include <gtest/gtest.h>

#include <string>

#include "../program_entry.hpp"
#include "monitor_child.hpp"

namespace {

using test_support::child_result;

child_result run_child_program(std::string const& what, program_entry::environment_changes env = {}) {
    env.emplace("TARVIK_TEST_CATCH_SYSTEM_ERRORS", std::nullopt);
    env.emplace("TARVIK_PRG_MON_CONFIRM", std::nullopt);
    return test_support::run_child(test_support::program_path(MONITORED_PROGRAM_NAME), {what}, env);
}

TEST(ProgramEntry, FaultsAreNotCaughtWhenTheVariableSaysNo) {
    for (char const* what : {"read_null", "divide_integer_by_zero", "illegal_instruction"}) {
        child_result const c = run_child_program(what, {{"TARVIK_TEST_CATCH_SYSTEM_ERRORS", "no"}});
        EXPECT_NE(c.exit_code, 0u) << what;
        EXPECT_NE(c.exit_code, 200u) << what;
        EXPECT_EQ(c.out, "") << what;
    }
}

TEST(ProgramEntry, AbortIsNotAFault) {
    child_result const c = run_child_program("abort");
    EXPECT_EQ(c.exit_code, 3u);  // the run-time's exit code for abort
    EXPECT_EQ(c.out, "");
}

}  // namespace

namespace program_entry {

program_run run_program(std::string const& what, environment_changes env) {
    child_result const c = run_child_program(what, std::move(env));
    return {static_cast<long long>(c.exit_code), c.out, c.out_lines(), c.err_lines()};
}

char const* fault_skip_reason() { return nullptr; }

}  // namespace program_entry
