// A program that links both stack-trace libraries ends when it loads, with
// one line on standard error naming the two; in either link order.
#include <gtest/gtest.h>

#include <string>

#include "child_process.hpp"

namespace {

TEST(StacktraceLinkBoth, ProgramEndsAtLoadWithOneLine) {
    struct row {
        const char* program;
        const char* first;
        const char* second;
    };
    const row rows[] = {
        {LINKS_NOOP_FIRST, "libtarvik_stacktrace_noop.so", "libtarvik_stacktrace_windbg.so"},
        {LINKS_WINDBG_FIRST, "libtarvik_stacktrace_windbg.so", "libtarvik_stacktrace_noop.so"},
    };
    for (const row& r : rows) {
        const auto result = tarvik_test::run_child(r.program, {});
        EXPECT_EQ(result.signal, 0) << r.program;
        EXPECT_EQ(result.exit_code, 1) << r.program;
        EXPECT_EQ(result.out, "") << r.program;  // main never ran
        const auto lines = result.err_lines();
        ASSERT_EQ(lines.size(), 1u) << r.program << ":\n" << result.err;
        const std::string& line = lines[0];
        EXPECT_EQ(line.rfind("tarvik: this program links two stack-trace libraries, ", 0), 0u) << line;
        const auto first = line.find(r.first);
        const auto second = line.find(r.second);
        EXPECT_NE(first, std::string::npos) << line;
        EXPECT_NE(second, std::string::npos) << line;
        EXPECT_LT(first, second) << line;
        EXPECT_NE(line.find("link exactly one"), std::string::npos) << line;
    }
}

// The control: the same program with one library runs.
TEST(StacktraceLinkBoth, OneLibraryRuns) {
    const auto result = tarvik_test::run_child(LINKS_WINDBG_ONLY, {});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    EXPECT_EQ(result.out.rfind("ran with ", 0), 0u) << result.out;
    EXPECT_EQ(result.err, "");
}

}  // namespace
