// An exception thrown through the wrapper inside another shared library (a
// DLL on Windows, with the compiler's run-time in DLLs of its own) is caught
// in the program under each of its types, with its text and throw site.
#include <tarvik/config/export.hpp>
#include <tarvik/exception.hpp>
#include <tarvik/system.hpp>

#include <gtest/gtest.h>

#include <cerrno>
#include <exception>
#include <string>

extern "C" TARVIK_SYMBOL_IMPORT void throwing_module_fail();

namespace {

using tarvik::system::system_error;

template <class Catch>
bool caught_as() {
    try {
        throwing_module_fail();
    } catch (Catch const&) {
        return true;
    } catch (...) {
    }
    return false;
}

TEST(CrossModule, CaughtUnderEachOfItsTypes) {
    EXPECT_TRUE(caught_as<tarvik::wrapexcept<system_error>>());
    EXPECT_TRUE(caught_as<system_error>());
    EXPECT_TRUE(caught_as<tarvik::exception>());
    EXPECT_TRUE(caught_as<std::exception>());
}

TEST(CrossModule, TextCodeAndSiteSurvive) {
    try {
        throwing_module_fail();
        FAIL() << "nothing thrown";
    } catch (tarvik::wrapexcept<system_error> const& e) {
        EXPECT_EQ(std::string(e.what()).rfind("throwing_module: ", 0), 0u) << e.what();
        EXPECT_EQ(e.code().value(), EACCES);
        EXPECT_TRUE(e.code().category() == tarvik::system::generic_category());
        ASSERT_NE(e.throw_file(), nullptr);
        EXPECT_NE(std::string(e.throw_file()).find("throwing_module.cpp"), std::string::npos);
    }
}

}  // namespace
