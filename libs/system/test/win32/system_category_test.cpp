// The system category on Windows: GetLastError values of real failing calls,
// their portable conditions from the mapping table, the system's message
// texts trimmed, and the fallback for numbers the system has no text for.
#include <tarvik/system.hpp>

#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace {

using tarvik::system::error_code;
using tarvik::system::error_condition;
using tarvik::system::generic_category;
using tarvik::system::system_category;

// A number the system assigns no message to.
constexpr int unassigned_value = 0x1234567;

// The system's own, untrimmed text for `value` ("" when it has none).
std::string raw_system_text(int value) {
    char buffer[1024];
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             static_cast<DWORD>(value), 0x0400, buffer, sizeof buffer, nullptr);
    return std::string(buffer, n);
}

TEST(WindowsSystemCategory, RealFailuresMapToTheirPortableConditions) {
    // What the system reports for these calls, and the condition it stands for.
    SetLastError(0);
    HANDLE missing = CreateFileA("tarvik-no-such-file.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_EQ(missing, INVALID_HANDLE_VALUE);
    error_code const not_found(static_cast<int>(GetLastError()), system_category());
    EXPECT_EQ(not_found.value(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(not_found.default_error_condition(), error_condition(ENOENT, generic_category()));

    SetLastError(0);
    ASSERT_FALSE(CloseHandle(reinterpret_cast<HANDLE>(static_cast<INT_PTR>(0x1230))));
    error_code const bad_handle(static_cast<int>(GetLastError()), system_category());
    EXPECT_EQ(bad_handle.value(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(bad_handle.default_error_condition(), error_condition(EINVAL, generic_category()));
}

TEST(WindowsSystemCategory, ConditionsFollowTheTable) {
    struct row {
        int value;
        int condition;
        bool generic;
    };
    row const rows[] = {
        {0, 0, true},
        {ERROR_ACCESS_DENIED, EACCES, true},
        {ERROR_PATH_NOT_FOUND, ENOENT, true},
        {ERROR_ALREADY_EXISTS, EEXIST, true},
        {ERROR_NOT_ENOUGH_MEMORY, ENOMEM, true},
        {ERROR_NOT_SUPPORTED, ERROR_NOT_SUPPORTED, false},  // 50: not in the table
        // A Windows error wrapped as a COM result: unwrapped first.
        {static_cast<int>(0x80070005), EACCES, true},
        {static_cast<int>(0x80070032), ERROR_NOT_SUPPORTED, false},
        // A COM result of another facility stays as it is.
        {static_cast<int>(0x80090016), static_cast<int>(0x80090016), false},
    };
    for (row const& r : rows) {
        auto const expected =
            error_condition(r.condition, r.generic ? generic_category() : system_category());
        EXPECT_EQ(system_category().default_error_condition(r.value), expected) << r.value;
        EXPECT_TRUE(system_category().equivalent(r.value, expected)) << r.value;
    }
}

TEST(WindowsSystemCategory, TextsAreTheSystemsWithoutLineBreakAndFullStop) {
    for (int value : {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_INVALID_HANDLE}) {
        std::string const raw = raw_system_text(value);
        ASSERT_GE(raw.size(), 4u) << value;
        // The system's texts end in a full stop and a line break; the category
        // drops exactly those three characters.
        ASSERT_EQ(raw.substr(raw.size() - 3), ".\r\n") << value;
        std::string const expected = raw.substr(0, raw.size() - 3);
        EXPECT_EQ(system_category().message(value), expected) << value;
        char buffer[256];
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(system_category().message(value, buffer, sizeof buffer), expected) << value;
        // The removed characters are overwritten with zeros.
        EXPECT_EQ(std::memcmp(buffer + expected.size(), "\0\0\0", 3), 0) << value;
    }
}

TEST(WindowsSystemCategory, NumbersWithoutTextReadTheFallback) {
    ASSERT_EQ(raw_system_text(unassigned_value), "");
    EXPECT_EQ(system_category().message(unassigned_value), "Unknown error (19088743)");
    char buffer[64];
    EXPECT_STREQ(system_category().message(unassigned_value, buffer, sizeof buffer),
                 "Unknown error (19088743)");
    // The sign of a COM result shows.
    EXPECT_EQ(system_category().message(static_cast<int>(0xA0001234)), "Unknown error (-1610608076)");
}

TEST(WindowsSystemCategory, ShortBufferGetsTheFallbackCut) {
    std::string const whole = system_category().message(ERROR_FILE_NOT_FOUND);
    ASSERT_GT(whole.size(), 4u);
    // Room for the whole text but not for its ".\r\n" and terminator: the
    // system refuses a partial text.
    char buffer[64];
    std::size_t const length = whole.size() + 1;
    ASSERT_LE(length, sizeof buffer);
    std::memset(buffer, 'x', sizeof buffer);
    std::string const fallback = std::string("Unknown error (2)").substr(0, length - 1);
    EXPECT_EQ(system_category().message(ERROR_FILE_NOT_FOUND, buffer, length), fallback);
    EXPECT_EQ(buffer[length - 1], '\0');
}

}  // namespace
