// execute and vexecute without faults: results, the catch clauses and their
// texts, translators, the time limit. Faults are in fault_runs_test.
#include <tarvik/execution_monitor.hpp>

#include <gtest/gtest.h>

#include <pthread.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <typeinfo>

#include <tarvik/exception.hpp>

namespace {

using tarvik::execution_exception;
using tarvik::execution_monitor;

// Summary of one run: kind stays 0 and result holds the return value when execute returns;
// otherwise kind, text, file and line come from the caught execution_exception.
struct outcome {
    int kind = 0;  // 0: returned
    std::string text;
    std::string file;
    std::size_t line = 0;
    int result = 0;
};

// Takes the monitor from the caller so a test can set properties or translators first; an
// execution_exception becomes an outcome instead of escaping the test.
outcome run(execution_monitor& monitor, tarvik::function<int()> const& f) {
    outcome o;
    try {
        o.result = monitor.execute(f);
    } catch (execution_exception const& e) {
        o.kind = e.code();
        o.text = e.what().str();
        o.file = e.fault_location().file_name.str();
        o.line = e.fault_location().line;
    }
    return o;
}

// Runs f under a fresh monitor with default properties.
outcome run(tarvik::function<int()> const& f) {
    execution_monitor monitor;
    return run(monitor, f);
}

// A user type derived from a standard exception; its expected text names the dynamic type in the
// anonymous namespace, not std::logic_error.
struct derived_logic_error : std::logic_error {
    derived_logic_error() : std::logic_error("derived") {}
};
// A value type to attach to a tarvik::exception; its name_value_text is the expected tail of a
// report.
struct tagged_value_tag;
using tagged_value = tarvik::error_info<tagged_value_tag, int>;

// A default monitor catches system errors, starts no debugger, has no time limit (0), uses the
// alternate stack and traps no floating-point exceptions (0).
TEST(ExecutionMonitor, DefaultsAreThoseOfTheInterface) {
    execution_monitor const m;
    EXPECT_TRUE(m.catch_system_errors);
    EXPECT_FALSE(m.auto_start_debugger);
    EXPECT_EQ(m.timeout, 0u);
    EXPECT_TRUE(m.use_alternate_stack);
    EXPECT_EQ(m.detect_fp_exceptions, 0u);
}

// Throwing execution_aborted is no failure: execute returns 0 without throwing, so kind stays 0.
TEST(ExecutionMonitor, ReturnsTheResultOrZeroWhenAborted) {
    EXPECT_EQ(run([] { return 7; }).result, 7);
    outcome const aborted = run([]() -> int { throw tarvik::execution_aborted(); });
    EXPECT_EQ(aborted.kind, 0);
    EXPECT_EQ(aborted.result, 0);
}

// Each row throws one kind of object. Every one becomes kind 205 at the unknown location, and the
// text names the thrown type before its message, or reads "unknown type" for an int.
TEST(ExecutionMonitor, ThrownExceptionsBecome205WithTheirText) {
    struct row {
        tarvik::function<int()> f;
        std::string text;
    };
    row const rows[] = {
        {[]() -> int { throw "a C string"; }, "C string: a C string"},
        {[]() -> int { throw std::string("a std::string"); }, "std::string: a std::string"},
        {[]() -> int { throw std::runtime_error("bad things"); }, "std::runtime_error: bad things"},
        {[]() -> int { throw std::out_of_range("range"); }, "std::out_of_range: range"},
        {[]() -> int { throw derived_logic_error(); }, "(anonymous namespace)::derived_logic_error: derived"},
        {[]() -> int { throw std::bad_alloc(); }, "std::bad_alloc: std::bad_alloc"},
        {[]() -> int { throw 42; }, "unknown type"},
        {[]() -> int { throw tarvik::system_error(ENOENT, "open(\"x\")"); },
         "system_error produced by: open(\"x\"): No such file or directory"},
    };
    for (row const& r : rows) {
        outcome const o = run(r.f);
        EXPECT_EQ(o.kind, 205) << r.text;
        EXPECT_EQ(o.text, r.text);
        EXPECT_EQ(o.file, "unknown location");
        EXPECT_EQ(o.line, 0u);
    }
}

// An execution_exception from the function comes out as it was thrown: kind 215, its text and its
// location survive instead of being rewrapped as 205.
TEST(ExecutionMonitor, AnExecutionExceptionPassesUnchanged) {
    // Static storage keeps the text alive after the lambda's frame is gone.
    static char const text[] = "from inside";
    outcome const o = run([]() -> int {
        throw execution_exception(execution_exception::timeout_expired, text,
                                  execution_exception::location("inner.cpp", 5, "inner"));
    });
    EXPECT_EQ(o.kind, 215);
    EXPECT_EQ(o.text, text);
    EXPECT_EQ(o.file, "inner.cpp");
    EXPECT_EQ(o.line, 5u);
}

TEST(ExecutionMonitor, WrappedExceptionsReportSiteTypeWhatAndAttachedValues) {
    int line = 0;
    outcome const with_site = run([&line]() -> int {
        // Records the line of the throw just below, so the report's location and its site prefix
        // can be checked against it.
        line = __LINE__ + 1;
        TARVIK_THROW_EXCEPTION(std::runtime_error("with site"));
    });
    EXPECT_EQ(with_site.kind, 205);
    EXPECT_EQ(with_site.file, __FILE__);
    EXPECT_EQ(with_site.line, static_cast<std::size_t>(line));
    // The report text opens with "file(line): Throw in function ", and later lines carry the
    // dynamic type and what().
    std::string const site = std::string(__FILE__) + "(" + std::to_string(line) + "): Throw in function ";
    EXPECT_EQ(with_site.text.rfind(site, 0), 0u) << with_site.text;
    EXPECT_NE(with_site.text.find("\nDynamic exception type: tarvik::wrapexcept<std::runtime_error>\n"
                                  "std::exception::what: with site\n"),
              std::string::npos)
        << with_site.text;

    // Without a throw site the text opens with "Throw location unknown ..." and ends with the
    // attached value's name_value_text, here the tagged 5 added before the rethrow.
    outcome const without_site = run([]() -> int {
        try {
            tarvik::throw_exception(std::invalid_argument("no site"));
        } catch (tarvik::exception const& e) {
            tarvik::exception_detail::set_info(e, tagged_value(5));
            throw;
        }
    });
    EXPECT_EQ(without_site.text,
              "Throw location unknown (consider using TARVIK_THROW_EXCEPTION)\n"
              "Dynamic exception type: tarvik::wrapexcept<std::invalid_argument>\n"
              "std::exception::what: no site\n" +
                  tagged_value(5).name_value_text());
}

// Calling an empty tarvik::function throws a tarvik::exception with no site, so the report is kind
// 205 with the wrapper text and "call to empty tarvik::function" as what().
TEST(ExecutionMonitor, CallingAnEmptyFunctionFailsWithTheWrapperText) {
    execution_monitor monitor;
    std::string text;
    try {
        monitor.vexecute(tarvik::function<void()>());
    } catch (execution_exception const& e) {
        EXPECT_EQ(e.code(), 205);
        text = e.what().str();
    }
    EXPECT_EQ(text.rfind("Throw location unknown (consider using TARVIK_THROW_EXCEPTION)\n", 0), 0u) << text;
    EXPECT_NE(text.find("\nstd::exception::what: call to empty tarvik::function\n"), std::string::npos)
        << text;
}

// vexecute has no result: a normal return and an execution_aborted both come back without an
// exception, so both bodies run and calls ends at 2.
TEST(ExecutionMonitor, VexecuteReturnsNormallyOrOnAbort) {
    execution_monitor monitor;
    int calls = 0;
    monitor.vexecute([&calls] { ++calls; });
    monitor.vexecute([&calls] {
        ++calls;
        throw tarvik::execution_aborted();
    });
    EXPECT_EQ(calls, 2);
}

// timeout counts microseconds (1000 is 1 ms). The limit is only checked once the function returns,
// so a 50 ms sleep finishes and is then reported as kind 215 with the timeout text.
TEST(ExecutionMonitor, TimeLimitIsTestedAfterTheFunctionReturns) {
    execution_monitor monitor;
    monitor.timeout = 1000;  // 1 ms
    outcome const late = run(monitor, [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return 1;
    });
    EXPECT_EQ(late.kind, 215);
    EXPECT_EQ(late.text, "timeout while executing function");

    monitor.timeout = 4294967295u;  // the largest limit does not wrap around
    EXPECT_EQ(run(monitor, [] { return 4; }).result, 4);
    // 10000000 is 10 s, far above this function's run time, so its result comes back.
    monitor.timeout = 10000000;
    EXPECT_EQ(run(monitor, [] { return 5; }).result, 5);
}

// A thrown type that no catch clause of the monitor knows; without a translator it reports
// "unknown type".
struct domain_problem {
    int value;
};

TEST(ExceptionTranslators, TheEarliestRegisteredLinkCatchesFirst) {
    // The newest link is the outermost: it calls the older links, so an
    // exception of F meets the oldest link first.
    execution_monitor monitor;
    // log records which translators ran, in order.
    std::string log;
    monitor.register_exception_translator<domain_problem>(
        [&log](domain_problem const& p) {
            log += "first";
            throw std::runtime_error("domain problem " + std::to_string(p.value));
        },
        "first");
    monitor.register_exception_translator<domain_problem>([&log](domain_problem const&) { log += "second"; },
                                                          "second");
    // Only "first" runs: it rethrows as std::runtime_error, which is reported as 205 with that
    // text, and "second" never sees the exception.
    outcome const translated = run(monitor, []() -> int { throw domain_problem{3}; });
    EXPECT_EQ(log, "first");
    EXPECT_EQ(translated.kind, 205);
    EXPECT_EQ(translated.text, "std::runtime_error: domain problem 3");

    // With "first" erased, "second" gets the exception and returns without throwing, so the run
    // counts as a normal return with result 0.
    monitor.erase_exception_translator("first");
    outcome const swallowed = run(monitor, []() -> int { throw domain_problem{4}; });
    EXPECT_EQ(log, "firstsecond");  // caught and returned: the run returns 0
    EXPECT_EQ(swallowed.kind, 0);
    EXPECT_EQ(swallowed.result, 0);
    // The remaining translator does not change a run that throws nothing.
    EXPECT_EQ(run(monitor, [] { return 9; }).result, 9);
}

// Erasing by tag removes both links registered as "shared" and leaves "kept", so one throw counts
// one call; erasing "kept" leaves no link, and the exception reads "unknown type".
TEST(ExceptionTranslators, ErasingASharedTagRemovesEveryLinkAndEmptyChainsAreFine) {
    execution_monitor monitor;
    monitor.erase_exception_translator("nothing");  // empty chain: no-op
    int calls = 0;
    auto count = [&calls](domain_problem const&) { ++calls; };
    monitor.register_exception_translator<domain_problem>(count, "shared");
    monitor.register_exception_translator<domain_problem>(count, "kept");
    monitor.register_exception_translator<domain_problem>(count, "shared");
    monitor.erase_exception_translator("shared");
    run(monitor, []() -> int { throw domain_problem{1}; });
    EXPECT_EQ(calls, 1);
    monitor.erase_exception_translator("kept");
    EXPECT_EQ(run(monitor, []() -> int { throw domain_problem{1}; }).text, "unknown type");
}

TEST(ExecutionMonitor, AThreadThatExitsInsideARunEndsNormally) {
    // Thread exit unwinds the stack with a special exception that must not
    // be caught for good; the monitor lets it pass.
    static bool after_run = false;
    pthread_t thread;
    // The lambda captures nothing so it converts to the function pointer pthread_create takes;
    // after_run is static so the body can reach it without a capture.
    auto body = [](void*) -> void* {
        tarvik::execution_monitor monitor;
        try {
            monitor.execute([]() -> int {
                pthread_exit(nullptr);
                return 0;  // not reached (not every thread library declares that)
            });
        } catch (execution_exception const&) {
        }
        after_run = true;
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, nullptr, body, nullptr), 0);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    // pthread_exit ends the thread inside execute, so neither the catch clause nor the assignment
    // after it runs, and after_run stays false.
    EXPECT_FALSE(after_run);
}

// Each of two threads fails 200 runs with its own text and stores any text that is not its own, so
// both strings stay empty only if reports never mix across threads.
TEST(ExecutionMonitor, RunsOnSeveralThreadsKeepTheirOwnTexts) {
    auto worker = [](int id, std::string* seen) {
        execution_monitor monitor;
        for (int i = 0; i < 200; ++i) {
            try {
                monitor.execute([id]() -> int { throw std::runtime_error("thread " + std::to_string(id)); });
            } catch (execution_exception const& e) {
                if (e.what().str() != "std::runtime_error: thread " + std::to_string(id))
                    *seen = e.what().str();
            }
        }
    };
    std::string seen_a, seen_b;
    std::thread a(worker, 1, &seen_a);
    std::thread b(worker, 2, &seen_b);
    a.join();
    b.join();
    EXPECT_EQ(seen_a, "");
    EXPECT_EQ(seen_b, "");
}

}  // namespace
