/*
 * Checks the character view const_string. Views built by default or from a null pointer are empty
 * but still point at a terminating zero. A view over an array points into it rather than copying.
 * Equality compares length and characters, against both views and raw pointers. Streaming writes
 * only the viewed range.
 */
#include <tarvik/execution_monitor/basic_cstring.hpp>

#include <gtest/gtest.h>

#include <sstream>

namespace {

using tarvik::unit_test::const_string;

TEST(BasicCstring, NullAndDefaultViewsAreEmptyButNeverNull) {
    for (const_string const s : {const_string(), const_string(static_cast<char const*>(nullptr))}) {
        EXPECT_TRUE(s.is_empty());
        EXPECT_EQ(s.size(), 0u);
        ASSERT_NE(s.begin(), nullptr);
        EXPECT_EQ(*s.begin(), '\0');
    }
}

TEST(BasicCstring, ViewsTheCharactersWithoutCopying) {
    char const text[] = "monitor";
    const_string const s(text);
    EXPECT_EQ(s.begin(), text);
    EXPECT_EQ(s.end(), text + 7);
    EXPECT_EQ(s.size(), 7u);
}

TEST(BasicCstring, EqualityComparesLengthAndCharacters) {
    struct row {
        char const* a;
        char const* b;
        bool equal;
    };
    // A null pointer reads as empty, so it equals "" but not "x"; "abc" and "ab" differ by length
    // alone.
    for (row const& r : {row{"abc", "abc", true}, row{"abc", "abd", false}, row{"abc", "ab", false},
                         row{"abc", "ABC", false}, row{"", nullptr, true}, row{nullptr, nullptr, true},
                         row{"x", nullptr, false}}) {
        EXPECT_EQ(const_string(r.a) == const_string(r.b), r.equal) << r.a << " / " << r.b;
        EXPECT_EQ(const_string(r.a) == r.b, r.equal);
        EXPECT_EQ(const_string(r.a) != r.b, !r.equal);
    }
}

TEST(BasicCstring, WritesOnlyTheRangeToAStream) {
    char const text[] = "abcdef";
    std::ostringstream out;
    out << const_string(text + 1, text + 4);
    EXPECT_EQ(out.str(), "bcd");
}

}  // namespace
