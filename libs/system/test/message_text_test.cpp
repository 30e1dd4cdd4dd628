// The trimming rule that shapes every system message text, on its own.
#include <tarvik/system.hpp>

#include <gtest/gtest.h>

#include <string>

namespace {

using tarvik::system::detail::trimmed_length;

TEST(MessageText, TrimsLineBreaksAndOneFullStop) {
    struct Case {
        char const* text;
        char const* kept;
    };
    // Trailing CR and LF characters go first, then at most one full stop. A space after the stop
    // ends trimming, so "Stop then space. " is kept whole, and ".\r\n" leaves nothing.
    Case const cases[] = {
        {"Access is denied.\r\n", "Access is denied"},
        {"Access is denied.", "Access is denied"},
        {"Two stops..", "Two stops."},
        {"Line\n\n\r", "Line"},
        {"Stop then space. ", "Stop then space. "},
        {".\r\n", ""},
        {"", ""},
        {"plain", "plain"},
    };
    for (auto const& c : cases) {
        std::string text = c.text;
        // trimmed_length returns only a length, so substr cuts the original text to it.
        EXPECT_EQ(text.substr(0, trimmed_length(text.data(), text.size())), c.kept) << c.text;
    }
}

}  // namespace
