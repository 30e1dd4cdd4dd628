// The debugger command line: validation, expansion and splitting.
#include "debugger_command.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace tarvik::detail;

// A valid format has at most two of the d, i, u, x, X and o conversions, each with optional flags,
// a width below 200 and an optional single l. Precision, a star width, h or ll, s or n, and a
// trailing lone percent are rejected.
TEST(DebuggerCommand, AcceptsAtMostTwoIntegerConversionsAndPercentSigns) {
    struct row {
        char const* format;
        bool valid;
    };
    for (row const& r : {row{"gdb -p %d", true},
                         row{"dbg %d %d", true},
                         row{"dbg %i %u %%", true},
                         row{"dbg %x %X", true},
                         row{"dbg %-8d %08o", true},
                         row{"100%% plain", true},
                         row{"dbg %d %d %d", false},
                         row{"dbg %s", false},
                         row{"dbg %ld %lx", true},
                         row{"dbg %lld", false},
                         row{"dbg %hd", false},
                         row{"dbg %l", false},
                         row{"dbg %.2d", false},
                         row{"dbg %n", false},
                         row{"dbg %", false},
                         row{"dbg %*d", false},
                         row{"dbg %199d", true},
                         row{"dbg %200d", false},
                         row{"dbg %2147483647d", false},
                         row{"dbg %-0000000000000000000000000000009999999999d", false}}) {
        EXPECT_EQ(is_valid_debugger_format(r.format), r.valid) << r.format;
    }
    EXPECT_FALSE(is_valid_debugger_format(nullptr));
    // The length of the format is limited as well: 199 plain characters pass, 200 fail.
    EXPECT_TRUE(is_valid_debugger_format(std::string(199, 'a').c_str()));
    EXPECT_FALSE(is_valid_debugger_format(std::string(200, 'a').c_str()));
}

TEST(DebuggerCommand, ExpandsWithProcessIdThenDescriptor) {
    char out[debugger_command_capacity];
    // The first conversion takes the process id (1234) and the second the descriptor (7); %%
    // becomes a single percent sign.
    ASSERT_TRUE(expand_debugger_command("dbg --pid %d --fd %d 100%%", 1234, 7, out));
    EXPECT_STREQ(out, "dbg --pid 1234 --fd 7 100%");
    ASSERT_TRUE(expand_debugger_command("dbg %x", 255, 7, out));
    EXPECT_STREQ(out, "dbg ff");
    EXPECT_FALSE(expand_debugger_command("dbg %0196d", 1, 7, out));  // 200 characters
    EXPECT_TRUE(expand_debugger_command("dbg %0195d", 1, 7, out));   // 199 characters
    EXPECT_FALSE(expand_debugger_command("dbg %s", 1, 7, out));
    // Registered commands commonly take the numbers as long.
    ASSERT_TRUE(expand_debugger_command("dbg -p %ld -e %ld", 4321, 52, out));
    EXPECT_STREQ(out, "dbg -p 4321 -e 52");
    // Flags and widths behave as in printf: %-5d pads 12 on the right to five columns, and %05lx
    // writes 255 as 000ff.
    ASSERT_TRUE(expand_debugger_command("%-5d|%05lx|", 12, 255, out));
    EXPECT_STREQ(out, "12   |000ff|");
}

TEST(DebuggerCommand, SplitsAtBlanksWithDoubleQuotesGrouping) {
    struct row {
        char const* line;
        std::vector<std::string> words;
    };
    // Double quotes group blanks into one word and are dropped, so "" yields an empty word and a"b
    // c"d joins into the single word ab cd.
    for (row const& r : {row{"gdb -p 12", {"gdb", "-p", "12"}}, row{"  a   b  ", {"a", "b"}}, row{"", {}},
                         row{"\"/opt/my tools/dbg\" --x \"\"", {"/opt/my tools/dbg", "--x", ""}},
                         row{"a\"b c\"d", {"ab cd"}}}) {
        // The line is copied into a writable buffer because split_debugger_command takes a
        // non-const one. argv has one slot more than the maximum word count, for the terminating
        // null.
        char line[debugger_command_capacity];
        std::snprintf(line, sizeof(line), "%s", r.line);
        char* argv[debugger_max_arguments + 1];
        std::size_t const count = split_debugger_command(line, argv);
        std::vector<std::string> words(argv, argv + count);
        EXPECT_EQ(words, r.words) << r.line;
        EXPECT_EQ(argv[count], nullptr);
    }
}

}  // namespace
