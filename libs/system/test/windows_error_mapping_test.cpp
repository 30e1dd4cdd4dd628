// The Windows error-number mapping is a pure function; its whole table is
// checked here so the Windows build inherits a tested table.
#include <tarvik/system/detail/windows_error_mapping.hpp>

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <utility>
#include <vector>

namespace {

using tarvik::system::detail::windows_error_condition;

// One generic errno value together with every Windows number that the mapping is expected to turn
// into it.
struct Row {
    int errno_value;
    std::vector<int> windows_numbers;
};

// Every number appears in exactly one row, and the row for 0 maps 0 to 0. The numbers across all
// rows add up to the 76 checked below, so adding or removing a number here means changing that
// count too.
std::vector<Row> const table = {
    {0, {0}},
    {ENOENT, {2, 3}},
    {EINTR, {10004}},
    {EIO, {25, 29, 30, 110, 1011, 1012, 1013}},
    {EBADF, {10009}},
    {EAGAIN, {21, 1237}},
    {ENOMEM, {8, 14}},
    {EACCES, {5, 12, 16, 19, 32, 82, 998, 10013}},
    {EFAULT, {10014}},
    {EBUSY, {142, 170, 2401, 2404}},
    {EEXIST, {80, 183}},
    {EXDEV, {17}},
    {ENODEV, {15, 20, 55}},
    {EINVAL, {6, 123, 131, 267, 10022}},
    {EMFILE, {4, 10024}},
    {ENOSPC, {39, 112}},
    {ENAMETOOLONG, {111, 10063}},
    {ENOLCK, {33, 212}},
    {ENOSYS, {1}},
    {ENOTEMPTY, {145}},
    {EADDRINUSE, {10048}},
    {EADDRNOTAVAIL, {10049}},
    {EAFNOSUPPORT, {10047}},
    {EALREADY, {10037}},
    {ECANCELED, {995}},
    {ECONNABORTED, {1236, 10053}},
    {ECONNREFUSED, {10061}},
    {ECONNRESET, {10054}},
    {EDESTADDRREQ, {10039}},
    {EHOSTUNREACH, {10065}},
    {EINPROGRESS, {10036}},
    {EISCONN, {10056}},
    {EMSGSIZE, {10040}},
    {ENETDOWN, {10050}},
    {ENETRESET, {10052}},
    {ENETUNREACH, {10051}},
    {ENOBUFS, {10055}},
    {ENOPROTOOPT, {10042}},
    {ENOTCONN, {10057}},
    {ENOTSOCK, {10038}},
    {EOPNOTSUPP, {10045}},
    {EPROTONOSUPPORT, {10043}},
    {EPROTOTYPE, {10041}},
    {ETIMEDOUT, {10060}},
    {EWOULDBLOCK, {10035}},
};

// Each listed number must come back as a generic condition carrying its row's errno value. The set
// catches a number that is listed in two rows.
TEST(WindowsErrorMapping, EveryTableEntryMapsToItsGenericValue) {
    std::set<int> seen;
    for (auto const& row : table) {
        for (int number : row.windows_numbers) {
            auto cond = windows_error_condition(number);
            EXPECT_TRUE(cond.generic) << number;
            EXPECT_EQ(cond.value, row.errno_value) << number;
            // insert().second is false when the number is already in the set, which means an
            // earlier row listed it too.
            EXPECT_TRUE(seen.insert(number).second) << "listed twice: " << number;
        }
    }
    // Duplicates already failed above, so this counts every entry in the table. A row that is
    // shortened by mistake changes this total and fails here.
    EXPECT_EQ(seen.size(), 76u);
}

// None of these numbers is in the table, so each must pass through unchanged as a system value.
// For example, 50 gives {generic false, value 50}, and -1 shows that negative input is not
// rejected either.
TEST(WindowsErrorMapping, NumbersOutsideTheTableStayInTheSystemCategory) {
    for (int number : {50, 7, 9999, 10000, -1}) {
        auto cond = windows_error_condition(number);
        EXPECT_FALSE(cond.generic) << number;
        EXPECT_EQ(cond.value, number);
    }
}

// Only values with the failure bit and facility 7 are cut down to their low 16 bits before the
// table lookup. 0x80070032 becomes 0x32, which is 50; 50 is not in any row, so it stays
// non-generic.
TEST(WindowsErrorMapping, WrappedWin32ResultsAreUnwrapped) {
    // 0x80070005: failure bit, facility 7, code 5 (access denied).
    auto wrapped = windows_error_condition(static_cast<int>(0x80070005u));
    EXPECT_TRUE(wrapped.generic);
    EXPECT_EQ(wrapped.value, EACCES);
    // Facility 7 with a code outside the table keeps the low 16 bits.
    auto unmapped = windows_error_condition(static_cast<int>(0x80070032u));
    EXPECT_FALSE(unmapped.generic);
    EXPECT_EQ(unmapped.value, 0x32);
    // Another facility is not unwrapped.
    auto other = windows_error_condition(static_cast<int>(0x80040005u));
    EXPECT_FALSE(other.generic);
    // The expected value is cast the same way, because as an int this bit pattern is negative.
    EXPECT_EQ(other.value, static_cast<int>(0x80040005u));
}

}  // namespace
