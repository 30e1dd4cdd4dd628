// The trace of the faulting thread that a monitor attaches to a fault's
// report when asked: the faulting function at the faulting line, then its
// caller at the line of the call, named through the stack-trace library
// this program links.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <tarvik/execution_monitor.hpp>
#include <tarvik/stacktrace/stacktrace.hpp>

#include "fault_trace_fixture.hpp"
#include "trace_names.hpp"

namespace {

namespace fx = fault_trace_fixture;

// The monitor finds the renderer of the stack-trace library the program has
// loaded. A Windows program loads only the DLLs whose functions it uses, so
// this one uses the renderer's address.
[[gnu::used]] auto* const linked_renderer = &tarvik_stacktrace_render_frames;

std::vector<std::string> lines_of(std::string const& text) {
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    for (std::string::size_type end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

std::string report_of(tarvik::execution_monitor& monitor, int (*f)()) {
    try {
        monitor.execute(f);
    } catch (tarvik::execution_exception const& e) {
        return std::to_string(static_cast<int>(e.code())) + " " + e.what().str();
    }
    return "no failure";
}

std::string fixture_file() {
    std::string file = __FILE__;
    return trace_names::file(file.substr(0, file.rfind('/') + 1) + "fault_trace_fixture.cpp");
}

TEST(FaultTrace, NamesTheFaultingFunctionAndItsCaller) {
    struct row {
        int (*run)();
        char const* first_line;
        char const* faulting_function;
        int fault_line;
        char const* caller;
        int call_line;
    };
    row const rows[] = {
        {&fx::caller_of_write,
         "225 memory access violation occurred at address 0x00000010, while attempting to  write to an "
         "inaccessible (or protected) address",
         "fault_trace_fixture::writes_through_null()", fx::write_line,
         "fault_trace_fixture::caller_of_write()", fx::write_call_line},
        {&fx::caller_of_divide, "210 integer divide by zero", "fault_trace_fixture::divides_by_zero()",
         fx::divide_line, "fault_trace_fixture::caller_of_divide()", fx::divide_call_line},
    };
    tarvik::execution_monitor monitor;
    monitor.attach_fault_trace = true;
    for (row const& r : rows) {
        std::vector<std::string> const lines = lines_of(report_of(monitor, r.run));
        ASSERT_GE(lines.size(), 4u) << r.first_line;
        EXPECT_EQ(lines[0], r.first_line);
        EXPECT_EQ(lines[1], "stack trace of the faulting thread:");
        EXPECT_EQ(lines[2], " 0# " + trace_names::function(r.faulting_function) + " at " + fixture_file() +
                                ":" + std::to_string(r.fault_line));
        EXPECT_EQ(lines[3], " 1# " + trace_names::function(r.caller) + " at " + fixture_file() + ":" +
                                std::to_string(r.call_line));
        EXPECT_NE(lines.back(), "");  // no empty line at the end
    }
}

// A walk that faults on a broken stack ends with the frames found so far,
// and the next fault is walked in full again.
TEST(FaultTrace, AWalkThatFaultsKeepsWhatItFound) {
    tarvik::execution_monitor monitor;
    monitor.attach_fault_trace = true;
    std::vector<std::string> const broken =
        lines_of(report_of(monitor, &fx::faults_with_a_broken_frame_chain));
    ASSERT_EQ(broken.size(), 3u);
    EXPECT_EQ(broken[0].rfind("225 memory access violation occurred at address 0x00000010", 0), 0u)
        << broken[0];
    EXPECT_EQ(broken[2],
              " 0# " + trace_names::function("fault_trace_fixture::faults_with_a_broken_frame_chain()") +
                  " at " + fixture_file() + ":" + std::to_string(fx::broken_chain_line));
    std::vector<std::string> const next = lines_of(report_of(monitor, &fx::caller_of_write));
    ASSERT_GE(next.size(), 4u);
    EXPECT_EQ(
        next[3].rfind(" 1# " + trace_names::function("fault_trace_fixture::caller_of_write()") + " at ", 0),
        0u)
        << next[3];
}

TEST(FaultTrace, OffByDefaultTheReportIsOneLine) {
    tarvik::execution_monitor monitor;
    EXPECT_FALSE(monitor.attach_fault_trace);
    EXPECT_EQ(report_of(monitor, &fx::caller_of_divide), "210 integer divide by zero");
    // A monitor that attached a trace once does not keep it for later runs.
    monitor.attach_fault_trace = true;
    EXPECT_NE(report_of(monitor, &fx::caller_of_divide).find('\n'), std::string::npos);
    monitor.attach_fault_trace = false;
    EXPECT_EQ(report_of(monitor, &fx::caller_of_divide), "210 integer divide by zero");
}

TEST(FaultTrace, ThrownExceptionsCarryNoTrace) {
    tarvik::execution_monitor monitor;
    monitor.attach_fault_trace = true;
    EXPECT_EQ(report_of(monitor, []() -> int { throw "thrown"; }), "205 C string: thrown");
}

}  // namespace
