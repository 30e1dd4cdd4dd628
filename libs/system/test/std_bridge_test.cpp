// Codes and conditions of the collection in <system_error> and on streams:
// value, message and equivalence kept, one adaptor per category.
#include <tarvik/system.hpp>

#include <gtest/gtest.h>

#include "system_values.hpp"

#include <cerrno>
#include <sstream>
#include <string>
#include <system_error>

namespace {

using tarvik::system::error_category;
using tarvik::system::error_code;
using tarvik::system::error_condition;
using tarvik::system::generic_category;
using tarvik::system::std_category;
using tarvik::system::system_category;
using tarvik::system::to_std_error_code;
using tarvik::system::to_std_error_condition;

// A category with a chosen identifier whose values 1 to 3 all stand for an
// input/output error, and whose condition 7 takes in every generic EIO.
class disk_category : public error_category {
public:
    constexpr explicit disk_category(std::uint64_t id = 0) : error_category(id) {}
    char const* name() const noexcept override { return "disk"; }
    using error_category::message;
    std::string message(int value) const override { return "disk failure " + std::to_string(value); }
    bool equivalent(int code, error_condition const& condition) const noexcept override {
        if (condition == error_condition(EIO, generic_category())) return code >= 1 && code <= 3;
        return error_category::equivalent(code, condition);
    }
    bool equivalent(error_code const& code, int condition) const noexcept override {
        if (condition == 7 && code.category() == generic_category()) return code.value() == EIO;
        return error_category::equivalent(code, condition);
    }
};

constexpr std::uint64_t disk_id = 0x5D15C0DE5D15C0DEULL;
constexpr std::uint64_t system_id = 0x8FAFD21E25C5E09BULL;

template <class T>
std::string streamed(T const& value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

TEST(StdBridge, CodesAndConditionsStreamAsCategoryColonValue) {
    static disk_category const disk(disk_id);
    struct row {
        std::string text;
        std::string expected;
    };
    for (row const& r : {
             row{streamed(error_code(2, system_category())), "system:2"},
             row{streamed(error_code(EACCES, generic_category())), "generic:" + std::to_string(EACCES)},
             row{streamed(error_code()), "system:0"},
             row{streamed(error_code(-5, disk)), "disk:-5"},
             row{streamed(error_condition(ENOENT, generic_category())), "generic:" + std::to_string(ENOENT)},
             row{streamed(error_condition(7, disk)), "disk:7"},
         })
        EXPECT_EQ(r.text, r.expected);
    std::wostringstream wide;
    wide << error_code(2, system_category()) << L' ' << error_condition(3, disk);
    EXPECT_EQ(wide.str(), L"system:2 disk:3");
    // As the standard library writes its own.
    EXPECT_EQ(streamed(error_code(2, system_category())),
              streamed(std::error_code(2, std::system_category())));
}

TEST(StdBridge, ConversionKeepsValueNameAndMessage) {
    static disk_category const disk(disk_id);
    for (error_code const& ec :
         {error_code(system_values::access_denied, system_category()), error_code(123456, system_category()),
          error_code(0, system_category()), error_code(EACCES, generic_category()),
          error_code(ENOENT, generic_category()), error_code(2, disk)}) {
        std::error_code const s = to_std_error_code(ec);
        EXPECT_EQ(s.value(), ec.value());
        EXPECT_STREQ(s.category().name(), ec.category().name());
        EXPECT_EQ(s.message(), ec.message());
        EXPECT_EQ(static_cast<bool>(s), ec.value() != 0);
    }
    EXPECT_EQ(to_std_error_code(error_code(2, disk)).message(), "disk failure 2");
    // The generic texts are the C run-time's, as the standard library's are.
    EXPECT_EQ(to_std_error_code(error_code(EACCES, generic_category())).message(),
              std::generic_category().message(EACCES));
}

TEST(StdBridge, EachCategoryHasOneAdaptorForTheProcess) {
    static disk_category const disk(disk_id), disk_copy(disk_id);
    static disk_category const system_twin(system_id);  // equal to the system category by identifier
    static disk_category const anonymous, other_anonymous;
    EXPECT_EQ(&std_category(system_category()), &std_category(system_category()));
    EXPECT_EQ(&std_category(system_twin), &std_category(system_category()));
    EXPECT_EQ(&std_category(disk), &std_category(disk_copy));
    EXPECT_NE(&std_category(disk), &std_category(system_category()));
    EXPECT_NE(&std_category(generic_category()), &std_category(system_category()));
    EXPECT_EQ(&std_category(anonymous), &std_category(anonymous));
    EXPECT_NE(&std_category(anonymous), &std_category(other_anonymous));
    // Converted codes compare as the originals do.
    EXPECT_EQ(to_std_error_code(error_code(5, disk)), to_std_error_code(error_code(5, disk_copy)));
    EXPECT_NE(to_std_error_code(error_code(5, disk)), to_std_error_code(error_code(6, disk)));
    EXPECT_NE(to_std_error_code(error_code(5, anonymous)), to_std_error_code(error_code(5, other_anonymous)));
    EXPECT_NE(to_std_error_code(error_code(5, system_category())),
              std::error_code(5, std::system_category()));
}

TEST(StdBridge, ConvertedCodesMeetTheStandardConditions) {
    std::error_code const denied =
        to_std_error_code(error_code(system_values::access_denied, system_category()));
    EXPECT_EQ(denied, std::errc::permission_denied);
    EXPECT_NE(denied, std::errc::no_such_file_or_directory);
    EXPECT_EQ(denied.default_error_condition(), std::error_condition(EACCES, std::generic_category()));

    std::error_code const missing = to_std_error_code(error_code(ENOENT, generic_category()));
    EXPECT_EQ(missing, std::errc::no_such_file_or_directory);
    EXPECT_EQ(missing.default_error_condition(), std::error_condition(ENOENT, std::generic_category()));

    // A generic condition is the standard generic one; a code of the standard
    // generic category meets it.
    std::error_condition const c = to_std_error_condition(error_condition(EACCES, generic_category()));
    EXPECT_EQ(c, std::error_condition(std::errc::permission_denied));
    EXPECT_EQ(std::make_error_code(std::errc::permission_denied), c);
    EXPECT_EQ(denied, c);

    // A condition of another category stays in that category's adaptor.
    std::error_condition const own = to_std_error_condition(error_condition(50, system_category()));
    EXPECT_EQ(&own.category(), &std_category(system_category()));
    EXPECT_EQ(own.value(), 50);
}

TEST(StdBridge, TheCategoryDecidesEquivalenceBothWays) {
    static disk_category const disk(disk_id);
    // Its codes 1 to 3 stand for EIO, in std terms too.
    for (int v : {1, 2, 3}) EXPECT_EQ(to_std_error_code(error_code(v, disk)), std::errc::io_error) << v;
    EXPECT_NE(to_std_error_code(error_code(4, disk)), std::errc::io_error);
    // Its condition 7 takes in a generic EIO, whether the code is the
    // collection's or the standard library's.
    std::error_condition const seven = to_std_error_condition(error_condition(7, disk));
    EXPECT_EQ(std::make_error_code(std::errc::io_error), seven);
    EXPECT_EQ(to_std_error_code(error_code(EIO, generic_category())), seven);
    EXPECT_NE(std::make_error_code(std::errc::permission_denied), seven);
    // And a code of its own equal to the condition's value is the condition.
    EXPECT_EQ(to_std_error_code(error_code(7, disk)), seven);
}

}  // namespace
