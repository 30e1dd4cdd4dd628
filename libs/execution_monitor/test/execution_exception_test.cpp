/*
 * Checks execution_exception's fallbacks and report_failure, which formats a message and throws an
 * execution_exception. caught_report catches that throw so each test can inspect the object. The
 * tests cover an empty message turning into the generic text, the default unknown location, the
 * cut of long messages to 4095 characters, the location taken from a tarvik::exception's throw
 * site, and report text kept per thread.
 */
#include <tarvik/execution_monitor/execution_exception.hpp>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>

#include <tarvik/exception.hpp>

namespace {

using tarvik::execution_exception;
using tarvik::unit_test::const_string;

// An empty const_string message is replaced by the generic text, and the cpp_exception kind reads
// back as code 205.
TEST(ExecutionException, EmptyMessageReadsAsTheGenericText) {
    execution_exception const e(execution_exception::cpp_exception, const_string(),
                                execution_exception::location());
    EXPECT_EQ(e.what(), "uncaught exception, system error or abort requested");
    EXPECT_EQ(e.code(), 205);
}

TEST(ExecutionException, LocationDefaultsAndEmptyFileView) {
    execution_exception::location const unknown;
    EXPECT_EQ(unknown.file_name, "unknown location");
    EXPECT_EQ(unknown.line, 0u);
    EXPECT_TRUE(unknown.function_name.is_empty());

    execution_exception::location const empty_file(const_string(""), 12, nullptr);
    EXPECT_TRUE(empty_file.file_name.is_empty());
    EXPECT_EQ(empty_file.line, 12u);

    execution_exception::location const full("a.cpp", 3, "f");
    EXPECT_EQ(full.file_name, "a.cpp");
    EXPECT_EQ(full.function_name, "f");
}

// Returns the exception report_failure throws; if it returns instead, the test fails and a
// placeholder system_fault object comes back so the caller can go on.
execution_exception caught_report(tarvik::exception const* source, char const* format, char const* argument) {
    try {
        tarvik::report_failure(execution_exception::system_fault, source, format, argument);
    } catch (execution_exception const& e) {
        return e;
    }
    ADD_FAILURE() << "report_failure returned";
    return {execution_exception::system_fault, {}, execution_exception::location()};
}

TEST(ReportFailure, FormatsTheMessageWithUnknownLocationWithoutSource) {
    execution_exception const e = caught_report(nullptr, "value %s", "seven");
    // system_fault reads back as code 210, and with no source the location is the default one.
    EXPECT_EQ(e.code(), 210);
    EXPECT_EQ(e.what(), "value seven");
    EXPECT_EQ(e.fault_location().file_name, "unknown location");
    EXPECT_EQ(e.fault_location().line, 0u);

    // A format that expands to an empty string falls back to the same generic text as an empty
    // message.
    EXPECT_EQ(caught_report(nullptr, "%s", "").what(), "uncaught exception, system error or abort requested");
}

TEST(ReportFailure, CutsLongMessagesAt4095Characters) {
    std::string const long_text(5000, 'x');
    execution_exception const e = caught_report(nullptr, "%s", long_text.c_str());
    // A 5000-character expansion comes back 4095 characters long.
    EXPECT_EQ(e.what().size(), 4095u);
}

TEST(ReportFailure, TakesTheLocationFromTheSourceThrowSite) {
    try {
        TARVIK_THROW_EXCEPTION(std::runtime_error("x"));
    } catch (tarvik::exception const& source) {
        execution_exception const e = caught_report(&source, "%s", "y");
        EXPECT_EQ(e.fault_location().file_name, __FILE__);
        EXPECT_GT(e.fault_location().line, 0u);
        EXPECT_EQ(e.fault_location().function_name, source.throw_function());
    }
    try {
        tarvik::throw_exception(std::runtime_error("x"));  // no site: line -1 reads 0
    } catch (tarvik::exception const& source) {
        execution_exception const e = caught_report(&source, "%s", "y");
        EXPECT_EQ(e.fault_location().file_name, "unknown location");
        EXPECT_EQ(e.fault_location().line, 0u);
        EXPECT_TRUE(e.fault_location().function_name.is_empty());
    }
}

// mine is taken before the other thread reports, and its text must still read "main thread" after
// that report.
TEST(ReportFailure, EachThreadKeepsItsOwnReportText) {
    execution_exception const mine = caught_report(nullptr, "main %s", "thread");
    std::thread other([] { caught_report(nullptr, "other %s", "thread"); });
    other.join();
    EXPECT_EQ(mine.what(), "main thread");
}

}  // namespace
