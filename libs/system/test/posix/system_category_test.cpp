// The system category on this platform: errno values, texts from the system,
// trimmed, with the fallback for values the system does not know.
#include <tarvik/system.hpp>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

using tarvik::system::error_code;
using tarvik::system::generic_category;
using tarvik::system::system_category;

// A value no system assigns.
constexpr int unknown_value = 123456;

TEST(SystemCategory, KnownValueReadsTheSystemText) {
    EXPECT_STREQ(system_category().name(), "system");
    EXPECT_EQ(system_category().message(EACCES), "Permission denied");
    char buffer[64];
    EXPECT_STREQ(system_category().message(ENOENT, buffer, sizeof buffer), "No such file or directory");
}

TEST(SystemCategory, UnknownValueReadsTheFallback) {
    EXPECT_EQ(system_category().message(unknown_value), "Unknown error (123456)");
    EXPECT_EQ(system_category().message(-7), "Unknown error (-7)");
    char buffer[64];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_STREQ(system_category().message(-7, buffer, sizeof buffer), "Unknown error (-7)");
    EXPECT_EQ(buffer[sizeof buffer - 1], '\0');  // the buffer's last character is zeroed too
    EXPECT_EQ(error_code(-2147483647 - 1, system_category()).message(), "Unknown error (-2147483648)");
}

TEST(SystemCategory, BufferFormEdges) {
    char buffer[12];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(system_category().message(EACCES, buffer, 0), buffer);
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_STREQ(system_category().message(EACCES, buffer, 1), "");
    // The system refuses partial texts: a short buffer gets the fallback, cut.
    EXPECT_STREQ(system_category().message(EACCES, buffer, sizeof buffer), "Unknown err");
    EXPECT_STREQ(system_category().message(unknown_value, buffer, sizeof buffer), "Unknown err");
}

TEST(SystemCategory, ValuesAreTheirOwnGenericConditions) {
    for (int value : {0, EACCES, ENOENT, unknown_value}) {
        auto cond = system_category().default_error_condition(value);
        EXPECT_EQ(cond.value(), value);
        EXPECT_TRUE(cond.category() == generic_category());
        EXPECT_TRUE(system_category().equivalent(value, cond));
    }
}

}  // namespace
