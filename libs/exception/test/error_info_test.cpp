// Attached values: shared by plain copies, deep-copied by clone(), and the
// cached report text.
#include <tarvik/exception.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

using tarvik::wrapexcept;
using tarvik::exception_detail::clone_base;
using tarvik::exception_detail::exception_access;
using tarvik::exception_detail::get_info;
using tarvik::exception_detail::set_info;

using request_id = tarvik::error_info<struct request_id_tag, int>;
using file_name = tarvik::error_info<struct file_name_tag, std::string>;

// A plain copy keeps the same info container pointer, so a value set through either object is read
// through both.
TEST(ErrorInfo, PlainCopiesShareTheContainer) {
    wrapexcept<std::runtime_error> original(std::runtime_error("x"));
    set_info(original, request_id(7));
    wrapexcept<std::runtime_error> copy(original);
    EXPECT_EQ(exception_access::info(copy), exception_access::info(original));
    set_info(copy, request_id(8));  // seen through both
    EXPECT_EQ(get_info<request_id>(original)->value(), 8);
}

// clone() copies the container and every value in it, so the clone's values are separate objects:
// setting 9 on it leaves the original at 7, and the file name comes across too.
TEST(ErrorInfo, CloneCopiesValuesIndependently) {
    wrapexcept<std::runtime_error> original(std::runtime_error("x"));
    set_info(original, request_id(7));
    set_info(original, file_name("a.txt"));
    std::unique_ptr<clone_base const> clone(original.clone());
    // The dynamic_cast to a reference throws std::bad_cast if clone() returned another dynamic
    // type.
    auto const& cloned = dynamic_cast<wrapexcept<std::runtime_error> const&>(*clone);
    EXPECT_NE(exception_access::info(cloned), exception_access::info(original));
    ASSERT_NE(get_info<request_id>(cloned), nullptr);
    EXPECT_NE(get_info<request_id>(cloned), get_info<request_id>(original));
    set_info(cloned, request_id(9));
    EXPECT_EQ(get_info<request_id>(original)->value(), 7);
    EXPECT_EQ(get_info<request_id>(cloned)->value(), 9);
    EXPECT_EQ(get_info<file_name>(cloned)->value(), "a.txt");
}

// attached_text builds the header followed by one "[...] = value" line per value and caches it.
TEST(ErrorInfo, AttachedTextIsCachedUntilTheNextSet) {
    wrapexcept<std::runtime_error> x(std::runtime_error("x"));
    set_info(x, request_id(7));
    auto* info = exception_access::info(x);
    std::string first = info->attached_text("head\n");
    EXPECT_EQ(first.rfind("head\n[", 0), 0u);
    EXPECT_NE(first.find("] = 7\n"), std::string::npos);
    EXPECT_EQ(std::string(info->attached_text(nullptr)), first);  // null header keeps the cache
    // set_info empties the cache, so the null header at the next line has nothing cached to
    // return.
    set_info(x, request_id(8));
    EXPECT_STREQ(info->attached_text(nullptr), "");  // set emptied it
    // A non-null header rebuilds the text, now showing the new value 8.
    EXPECT_NE(std::string(info->attached_text("h")).find("] = 8\n"), std::string::npos);
}

// get_info gives null both before any container exists and when the container holds other tags
// only.
TEST(ErrorInfo, MissingValueIsNull) {
    wrapexcept<std::runtime_error> x(std::runtime_error("x"));
    EXPECT_EQ(get_info<request_id>(x), nullptr);
    set_info(x, file_name("f"));
    EXPECT_EQ(get_info<request_id>(x), nullptr);
}

}  // namespace
