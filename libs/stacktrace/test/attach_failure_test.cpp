// When the symboliser cannot attach, every answer is empty or 0 and nothing
// throws; capture still works. Built on the library sources with the
// platform's failure seam.
#include <gtest/gtest.h>

#include <tarvik/stacktrace.hpp>

#include "../src/platform.hpp"

namespace {

namespace st = tarvik::stacktrace;

TEST(StacktraceAttachFailure, EveryAnswerIsEmpty) {
    st::frame frames[4];
    const std::size_t count = st::detail::this_thread_frames::collect(&frames[0].address, 4, 0);
    ASSERT_GT(count, 0u);
    ASSERT_NE(st::detail::to_string(frames, count), "");  // the seam is off

    tarvik::stacktrace::platform::set_symbol_session_failure(true);
    EXPECT_EQ(st::detail::to_string(frames, count), "");
    EXPECT_EQ(st::to_string(frames[0]), "");
    EXPECT_EQ(frames[0].name(), "");
    EXPECT_EQ(frames[0].source_file(), "");
    EXPECT_EQ(frames[0].source_line(), 0u);
    tarvik::stacktrace::platform::set_symbol_session_failure(false);
}

}  // namespace
