// system_error: what() composition, its cache, and the empty what-argument.
#include <tarvik/system.hpp>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

using tarvik::system::error_category;
using tarvik::system::error_code;
using tarvik::system::generic_category;
using tarvik::system::system_error;

// Counts how often its message is asked for.
class counting_category : public error_category {
public:
    char const* name() const noexcept override { return "counting"; }
    std::string message(int value) const override {
        ++calls;
        return "text " + std::to_string(value);
    }
    // message is const, so the counter must be mutable to change inside it.
    mutable int calls = 0;
};

// The generic category's texts read the same on every platform.
TEST(SystemError, WhatIsArgumentColonMessage) {
    // what() joins the what-argument and the category's message with ": ".
    system_error e(EACCES, generic_category(), "chrono::steady_clock");
    EXPECT_STREQ(e.what(), "chrono::steady_clock: Permission denied");
    EXPECT_EQ(e.code(), error_code(EACCES, generic_category()));
    system_error s(error_code(ENOENT, generic_category()), std::string("open"));
    EXPECT_STREQ(s.what(), "open: No such file or directory");
}

TEST(SystemError, EmptyWhatArgumentGivesTheMessageAlone) {
    // With an empty what-argument, or none at all, no ": " is added and what() gives the message
    // alone.
    EXPECT_STREQ(system_error(EACCES, generic_category(), "").what(), "Permission denied");
    EXPECT_STREQ(system_error(error_code(EACCES, generic_category())).what(), "Permission denied");
}

TEST(SystemError, TextIsComposedOnceAndKeptByCopies) {
    counting_category cat;
    system_error e(3, cat, "op");
    std::string first = e.what();
    EXPECT_EQ(first, "op: text 3");
    EXPECT_EQ(e.what(), e.what());
    // what() was asked for three times, yet the category's message was read once, so the text
    // composed first is reused.
    EXPECT_EQ(cat.calls, 1);
    system_error copy(e);
    EXPECT_STREQ(copy.what(), "op: text 3");
    // The copy answers what() without asking the category again.
    EXPECT_EQ(cat.calls, 1);
}

}  // namespace
