// The debug library (-gd) reports the violated precondition of maximum_size().
#include <tarvik/context/stack_traits.hpp>

#include <gtest/gtest.h>

namespace {

using tarvik::context::stack_traits;

TEST(StackTraitsDebugDeathTest, MaximumSizeReportsItsPrecondition) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The report is the first line, and starts with the source as the
    // project names it, whatever directory the library was built in. (An
    // emulator running the test may add its own line about the abort. No
    // bracket expressions: the Windows build's regular expressions lack them.)
    EXPECT_DEATH(static_cast<void>(stack_traits::maximum_size()),
                 "^libs/context/src/stack_traits\\.cpp\\(.+\\): Assertion failed: ! is_unbounded\\(\\)\n");
}

TEST(StackTraitsDebug, EverythingElseAnswersAsInRelease) {
    EXPECT_TRUE(stack_traits::is_unbounded());
    EXPECT_EQ(stack_traits::default_size(), 131072u);
    EXPECT_EQ(stack_traits::minimum_size(), 4096u);
    EXPECT_GT(stack_traits::page_size(), 0u);
}

}  // namespace
