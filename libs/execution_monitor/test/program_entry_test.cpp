// The program entry, run for real: a child program whose cpp_main returns,
// throws or faults, with and without the two environment variables. How an
// uncaught fault or an abort ends a program depends on the system: those
// cases are in posix/ and win32/.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "program_entry.hpp"

namespace {

using program_entry::program_run;
using program_entry::run_program;
using lines = std::vector<std::string>;

// The one standard error line of every run that fails; the details of the failure go to standard
// output.
constexpr char errors_line[] = "******** errors detected; see standard output for details ********";

// Only the exact value "no" silences the confirmation line: "NO" and "0" still confirm, as does an
// unset variable, which run_program removes unless told otherwise.
TEST(ProgramEntry, SuccessConfirmsOnStandardErrorUnlessTheVariableIsExactlyNo) {
    struct row {
        std::optional<std::string> confirm;
        lines err;
    };
    // Each row gives the variable's value, or none to remove it, and the standard error lines
    // expected for a program that returns 0.
    for (row const& r : {row{std::nullopt, {"no errors detected"}}, row{"no", {}},
                         row{"NO", {"no errors detected"}}, row{"0", {"no errors detected"}}}) {
        program_run const c = run_program("return0", {{"TARVIK_PRG_MON_CONFIRM", r.confirm}});
        EXPECT_EQ(c.exit_code, 0);
        EXPECT_EQ(c.out, "");
        EXPECT_EQ(c.err_lines, r.err) << (r.confirm ? *r.confirm : "(unset)");
    }
}

TEST(ProgramEntry, NonZeroResultIsReportedWithExitCodeOne) {
    // "return3" and "return-1" make cpp_main return 3 and -1. The exit code is 1 either way, and
    // the value shows only in the report; for example "return-1" gives "**** error return code:
    // -1" after an empty line.
    for (std::string const value : {"3", "-1"}) {
        program_run const c = run_program("return" + value);
        EXPECT_EQ(c.exit_code, 1);
        EXPECT_EQ(c.out_lines, (lines{"", "**** error return code: " + value}));
        EXPECT_EQ(c.err_lines, lines{errors_line});
    }
}

// cpp_main returns 0 only when the argv pointer it gets is the very one main received, and 7
// otherwise.
TEST(ProgramEntry, ArgvReachesCppMainUnchanged) { EXPECT_EQ(run_program("same_argv").exit_code, 0); }

TEST(ProgramEntry, FailuresAreReportedOnStandardOutputWithExitCode200) {
    // Where the faults cannot be seen, the whole table is skipped rather than reported as
    // failures.
    if (char const* why = program_entry::fault_skip_reason()) GTEST_SKIP() << why;
    struct row {
        char const* what;
        char const* line;
    };
    // In these rows, thrown values give 205, divisions by zero 210, and memory and instruction
    // faults 225.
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
        program_run const c = run_program(r.what);
        EXPECT_EQ(c.exit_code, 200) << r.what;
        EXPECT_EQ(c.out_lines, (lines{"", r.line})) << r.what;
        EXPECT_EQ(c.err_lines, lines{errors_line}) << r.what;
    }
}

TEST(ProgramEntry, WriteToAProtectedPageNamesTheAddress) {
    program_run const c = run_program("write_read_only");
    ASSERT_EQ(c.exit_code, 200);
    // The three lines are the program's own "page <hex>" line, an empty line and the report.
    ASSERT_EQ(c.out_lines.size(), 3u) << c.out;
    // The program prints the page's address in hexadecimal; the report
    // gives at least eight digits.
    std::string address = c.out_lines[0].substr(std::string("page ").size());
    // This pads the address on the left to at least eight digits: "1000" becomes "00001000", while
    // "7f3a2b1c000" keeps all eleven digits.
    address.insert(0, 8 - std::min<std::size_t>(8, address.size()), '0');
    EXPECT_EQ(c.out_lines[2], "**** exception(225): memory access violation occurred at address 0x" +
                                  address +
                                  ", while attempting to  write to an inaccessible (or protected) address");
}

TEST(ProgramEntry, OnlyTheExactValueNoTurnsCatchingOff) {
    // "No" differs from "no" only in case, so catching stays on and the null read is still
    // reported with exit code 200.
    EXPECT_EQ(run_program("read_null", {{"TARVIK_TEST_CATCH_SYSTEM_ERRORS", "No"}}).exit_code, 200);
}

}  // namespace
