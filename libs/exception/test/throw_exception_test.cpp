// throw_exception and wrapexcept<E>: what a catch sees, the throw site, and
// polymorphic clone and rethrow.
#include <tarvik/exception.hpp>
#include <tarvik/system.hpp>

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using tarvik::wrapexcept;
using tarvik::exception_detail::clone_base;
using tarvik::exception_detail::exception_access;
using tarvik::system::generic_category;
using tarvik::system::system_error;

// The generic category's texts read the same on every platform.
system_error sample_error() { return system_error(EACCES, generic_category(), "op"); }

// Returns true only when a handler for Catch matches; any other thrown type falls to catch (...)
// and yields false.
template <class Catch>
bool caught_as() {
    try {
        tarvik::throw_exception(sample_error());
    } catch (Catch const&) {
        return true;
    } catch (...) {
    }
    return false;
}

// The wrapper derives from the thrown type and from tarvik::exception and clone_base, so every one
// of these catches matches.
TEST(ThrowException, CatchableAsEveryBase) {
    EXPECT_TRUE(caught_as<system_error>());
    EXPECT_TRUE(caught_as<std::runtime_error>());
    EXPECT_TRUE(caught_as<std::exception>());
    EXPECT_TRUE(caught_as<tarvik::exception>());
    EXPECT_TRUE(caught_as<clone_base>());
    EXPECT_TRUE(caught_as<wrapexcept<system_error>>());
}

// throw_exception called directly records no site: function and file null, line -1, and no info
// container; what() reads message, colon and the category's text for EACCES.
TEST(ThrowException, FreshWrapperHasNoSiteAndNoInfo) {
    try {
        tarvik::throw_exception(sample_error());
    } catch (tarvik::exception const& x) {
        EXPECT_EQ(exception_access::info(x), nullptr);
        EXPECT_EQ(x.throw_function(), nullptr);
        EXPECT_EQ(x.throw_file(), nullptr);
        EXPECT_EQ(x.throw_line(), -1);
        EXPECT_STREQ(dynamic_cast<std::exception const&>(x).what(), "op: Permission denied");
    }
}

TEST(ThrowException, MacroRecordsTheSite) {
    int line = 0;
    try {
        // The expected line is the one below, where the macro expands.
        line = __LINE__ + 1;
        TARVIK_THROW_EXCEPTION(std::logic_error("bad"));
    } catch (tarvik::exception const& x) {
        EXPECT_STREQ(x.throw_file(), __FILE__);
        EXPECT_EQ(x.throw_line(), line);
        // The recorded function is the test's generated TestBody member.
        EXPECT_NE(std::string(x.throw_function()).find("TestBody"), std::string::npos);
    }
}

// clone() keeps the dynamic type and the site, so rethrow() throws a wrapexcept<system_error>
// again; the return inside that handler skips the failure below.
TEST(Clone, RethrowsTheSameDynamicTypeWithTheSite) {
    std::unique_ptr<clone_base const> held;
    try {
        TARVIK_THROW_EXCEPTION(sample_error());
    } catch (clone_base const& c) {
        held.reset(c.clone());
    }
    ASSERT_TRUE(held);
    try {
        held->rethrow();
    } catch (wrapexcept<system_error> const& e) {
        EXPECT_STREQ(e.what(), "op: Permission denied");
        EXPECT_STREQ(e.throw_file(), __FILE__);
        EXPECT_GT(e.throw_line(), 0);
        return;
    } catch (...) {
    }
    ADD_FAILURE() << "rethrow lost the type";
}

}  // namespace
