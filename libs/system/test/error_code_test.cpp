// error_code, error_condition and the category rules that every category
// inherits.
#include <tarvik/system.hpp>

#include <gtest/gtest.h>

#include "system_values.hpp"

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

namespace {

using tarvik::system::error_category;
using tarvik::system::error_code;
using tarvik::system::error_condition;
using tarvik::system::generic_category;
using tarvik::system::system_category;

// A category with a chosen identifier and a message that may throw.
class test_category : public error_category {
public:
    // An identifier of 0, the default, leaves the category anonymous. The equality test expects
    // such a category to equal only itself, while two categories built with the same nonzero
    // identifier compare equal.
    constexpr explicit test_category(std::uint64_t id = 0) : error_category(id) {}
    char const* name() const noexcept override { return "test"; }
    using error_category::message;
    std::string message(int value) const override {
        // Value 666 throws so that the buffer form's fallback, "Message text unavailable", can be
        // seen.
        if (value == 666) throw std::bad_alloc();
        return "message " + std::to_string(value);
    }
    // Odd values are failures, so the failed flag is seen to come from here.
    bool failed(int value) const noexcept override { return value % 2 != 0; }
};

// The built-in categories count 0 as success and 5 as failure. test_category goes by parity
// instead, so 4 passes though nonzero.
TEST(ErrorCode, FailedFlagComesFromTheCategory) {
    EXPECT_FALSE(error_code(0, system_category()).failed());
    EXPECT_FALSE(error_code(0, generic_category()).failed());
    EXPECT_TRUE(error_code(5, system_category()).failed());
    test_category cat;
    EXPECT_FALSE(error_code(4, cat).failed());
    EXPECT_TRUE(error_code(3, cat).failed());
    error_code ec(3, cat);
    // After assign the code is 8 in test_category; both failed() and the bool conversion report
    // success, because 8 is even, though the value is nonzero.
    ec.assign(8, cat);
    EXPECT_FALSE(ec.failed());
    EXPECT_FALSE(static_cast<bool>(ec));
}

TEST(ErrorCode, ClearGivesZeroInTheSystemCategory) {
    test_category cat;
    error_code ec(7, cat);
    // clear resets the category as well as the value: the code leaves test_category and ends equal
    // to a default-built error_code.
    ec.clear();
    EXPECT_EQ(ec.value(), 0);
    EXPECT_FALSE(ec.failed());
    EXPECT_STREQ(ec.category().name(), "system");
    EXPECT_EQ(error_code(), ec);
}

TEST(ErrorCategory, EqualityFollowsTheRightHandIdentifier) {
    test_category anonymous_a, anonymous_b;
    test_category named_a(42), named_b(42), other(43);
    EXPECT_TRUE(anonymous_a == anonymous_a);
    EXPECT_FALSE(anonymous_a == anonymous_b);
    EXPECT_TRUE(named_a == named_b);  // distinct objects, same identifier
    EXPECT_FALSE(named_a == other);
    EXPECT_TRUE(named_a != other);
    // Only the right-hand side chooses the rule: an anonymous category on the
    // right compares addresses.
    EXPECT_FALSE(named_a == anonymous_a);
    // Both built-in categories carry nonzero identifiers, the fixed numbers checked next, and they
    // differ, so they compare unequal.
    EXPECT_FALSE(generic_category() == system_category());
    EXPECT_EQ(generic_category().id(), 0xB2AB117A257EDF0DULL);
    EXPECT_EQ(system_category().id(), 0x8FAFD21E25C5E09BULL);
}

TEST(ErrorCategory, DefaultConditionAndEquivalence) {
    test_category cat(7);
    // test_category has no override here, so the default condition keeps the value 3 and the same
    // category object.
    error_condition cond = cat.default_error_condition(3);
    EXPECT_EQ(cond.value(), 3);
    EXPECT_EQ(&cond.category(), &cat);
    EXPECT_TRUE(cond.failed());
    EXPECT_TRUE(cat.equivalent(error_code(3, cat), 3));
    EXPECT_FALSE(cat.equivalent(error_code(3, cat), 4));
    // The value matches but the category does not, so the code is not equivalent.
    EXPECT_FALSE(cat.equivalent(error_code(3, system_category()), 3));
    EXPECT_TRUE(cat.equivalent(3, error_condition(3, cat)));
    EXPECT_FALSE(cat.equivalent(3, error_condition(3, generic_category())));
    EXPECT_TRUE(error_code(3, cat) == error_condition(3, cat));
}

// A code equals a condition only when value and category both match, with categories compared as
// operator== does. named_a and named_b share 42 and so match; an anonymous category matches
// neither.
TEST(ErrorCode, EqualsAConditionByValueAndCategoryOnly) {
    test_category named_a(42), named_b(42), anonymous;
    EXPECT_TRUE(error_code(3, named_a) == error_condition(3, named_b));  // same identifier
    EXPECT_TRUE(error_condition(3, named_b) == error_code(3, named_a));
    EXPECT_TRUE(error_code(3, named_a) != error_condition(4, named_a));
    EXPECT_TRUE(error_code(3, named_a) != error_condition(3, anonymous));
    // No mapping is applied: a system code is not equal to the generic
    // condition it stands for; its default condition is.
    error_code const code(system_values::access_denied, system_category());
    error_condition const condition(EACCES, generic_category());
    EXPECT_FALSE(code == condition);
    EXPECT_FALSE(condition == code);
    EXPECT_TRUE(code != condition);
    EXPECT_TRUE(code.default_error_condition() == condition);
}

TEST(ErrorCategory, BaseBufferMessage) {
    test_category cat;
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(cat.message(1, buffer, 0), buffer);
    EXPECT_EQ(buffer[0], 'x');  // untouched
    // A size of 1 leaves room only for the terminator, so the text is empty.
    EXPECT_EQ(cat.message(1, buffer, 1), buffer);
    EXPECT_STREQ(buffer, "");
    EXPECT_STREQ(cat.message(12, buffer, sizeof buffer), "message");  // truncated to 7
    // "message 1" has 9 characters; an 8-byte buffer keeps the first 7 and a terminator.
    EXPECT_STREQ(cat.message(1, buffer, sizeof buffer), "message");
    char wide[32];
    EXPECT_STREQ(cat.message(12, wide, sizeof wide), "message 12");
    // The throw from message(666) does not escape the buffer form, which writes its fallback text
    // instead.
    EXPECT_STREQ(cat.message(666, wide, sizeof wide), "Message text unavailable");
}

TEST(GenericCategory, MessagesComeFromTheRunTime) {
    EXPECT_STREQ(generic_category().name(), "generic");
    EXPECT_EQ(generic_category().message(EACCES), std::strerror(EACCES));
    char buffer[256];
    EXPECT_STREQ(generic_category().message(ENOENT, buffer, sizeof buffer), std::strerror(ENOENT));
    char small[5];
    // A 5-byte buffer holds 4 characters of the run-time text plus the terminator.
    EXPECT_EQ(std::string(generic_category().message(ENOENT, small, sizeof small)),
              std::string(std::strerror(ENOENT)).substr(0, 4));
    EXPECT_EQ(error_code(EINVAL, generic_category()).message(), std::strerror(EINVAL));
}

}  // namespace
