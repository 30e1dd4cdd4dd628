// The stack traits and the stack record, as the release library gives them.
#include <tarvik/context.hpp>

#include <gtest/gtest.h>

#include "platform_support.hpp"

namespace {

using tarvik::context::stack_context;
using tarvik::context::stack_traits;

TEST(StackTraits, ReportsTheDocumentedSizes) {
    EXPECT_TRUE(stack_traits::is_unbounded());
    EXPECT_EQ(stack_traits::default_size(), 131072u);
    EXPECT_EQ(stack_traits::minimum_size(), 4096u);
    // The release build answers even though the precondition does not hold.
    EXPECT_EQ(stack_traits::maximum_size(), 1073741824u);
}

TEST(StackTraits, PageSizeIsTheSystemsAndStable) {
    const std::size_t first = stack_traits::page_size();
    EXPECT_EQ(first, system_page_size());
    EXPECT_EQ(stack_traits::page_size(), first);
}

TEST(StackContext, StartsEmptyAndCopiesBothFields) {
    const stack_context empty;
    EXPECT_EQ(empty.size, 0u);
    EXPECT_EQ(empty.sp, nullptr);

    char stack[64];
    stack_context filled;
    filled.size = sizeof stack;
    filled.sp = stack + sizeof stack;
    stack_context copy;
    copy = filled;
    EXPECT_EQ(copy.size, sizeof stack);
    EXPECT_EQ(copy.sp, stack + sizeof stack);
    copy = empty;
    EXPECT_EQ(copy.size, 0u);
    EXPECT_EQ(copy.sp, nullptr);
}

}  // namespace
