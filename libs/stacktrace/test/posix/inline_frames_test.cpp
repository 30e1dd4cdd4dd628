// Calls inlined by an optimising build are frames of their own: the header
// function that captured, then the caller it was inlined into, at the line
// of the call.
#include <gtest/gtest.h>

#include <string>

#include "inline_fixture.hpp"
#include "../text_checks.hpp"

namespace {

TEST(StacktraceInlineFrames, InlinedHeaderFunctionAndItsCaller) {
    trace_fixture::record r;
    trace_fixture::caller_at_o2(r);
    ASSERT_GE(r.trace.size(), 2u);
    const auto& inlined = r.trace[0];
    const auto& caller = r.trace[1];
    EXPECT_EQ(inlined.name(), "trace_fixture::inlined_capture(trace_fixture::record&, int)");
    EXPECT_PRED2(ends_with, inlined.source_file(), trace_fixture::inlined_header_file);
    EXPECT_EQ(inlined.source_line(), static_cast<std::size_t>(r.capture_line));
    EXPECT_EQ(caller.name(), "trace_fixture::caller_at_o2(trace_fixture::record&)");
    EXPECT_PRED2(ends_with, caller.source_file(), trace_fixture::inlined_caller_file);
    EXPECT_EQ(caller.source_line(), static_cast<std::size_t>(r.call_line));
    // One machine frame: both stand at the same captured address, and differ.
    EXPECT_EQ(inlined.address(), caller.address());
    EXPECT_NE(inlined, caller);
}

}  // namespace
