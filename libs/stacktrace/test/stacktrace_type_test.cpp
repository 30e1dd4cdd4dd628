// The public trace type: lines as a reader expects them (the line of each
// call), skip and depth, comparison, hashing and the texts.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <unordered_set>

#include <tarvik/stacktrace.hpp>

#include "platform_support.hpp"
#include "trace_fixture.hpp"
#include "text_checks.hpp"

namespace {

namespace st = tarvik::stacktrace;
using trace_fixture::record;

// The fixture's functions as the symbols show them.
std::string size_type_spelling() {
    if (sizeof(std::size_t) == sizeof(unsigned)) return "unsigned int";
    if (sizeof(std::size_t) == sizeof(unsigned long)) return "unsigned long";
    return "unsigned long long";
}
std::string capture_here_name() {
    const std::string size = size_type_spelling();
    return shown_function_name("trace_fixture::capture_here",
                               "(trace_fixture::record&, int, " + size + ", " + size + ")");
}
std::string known_caller_name() {
    const std::string size = size_type_spelling();
    return shown_function_name("trace_fixture::known_caller",
                               "(trace_fixture::record&, " + size + ", " + size + ")");
}

TEST(StacktraceType, EachFrameShowsTheLineOfItsCall) {
    record r;
    trace_fixture::known_caller(r);
    ASSERT_GE(r.trace.size(), 3u);
    const st::stacktrace::frame& inner = r.trace[0];
    const st::stacktrace::frame& caller = r.trace[1];
    EXPECT_EQ(inner.name(), capture_here_name());
    EXPECT_PRED2(ends_with, inner.source_file(), trace_fixture::caller_file);
    EXPECT_EQ(inner.source_line(), static_cast<std::size_t>(r.capture_line));
    EXPECT_EQ(caller.name(), known_caller_name());
    EXPECT_PRED2(ends_with, caller.source_file(), trace_fixture::caller_file);
    // The return address lies on the next line; the frame shows the call's.
    EXPECT_EQ(caller.source_line(), static_cast<std::size_t>(r.call_line));
    for (const auto& f : r.trace) EXPECT_FALSE(f.empty());
}

TEST(StacktraceType, SkipAndMaxDepth) {
    record full, skipped, shallow, none;
    trace_fixture::known_caller(full);
    trace_fixture::known_caller(skipped, 1);
    trace_fixture::known_caller(shallow, 0, 2);
    trace_fixture::known_caller(none, 0, 0);
    ASSERT_GE(full.trace.size(), 3u);
    ASSERT_GE(skipped.trace.size(), 2u);
    EXPECT_EQ(skipped.trace[0].name(), known_caller_name());
    EXPECT_EQ(skipped.trace[0].source_line(), static_cast<std::size_t>(skipped.call_line));
    EXPECT_EQ(skipped.trace.size(), full.trace.size() - 1);
    ASSERT_EQ(shallow.trace.size(), 2u);
    EXPECT_EQ(shallow.trace[1].name(), known_caller_name());
    EXPECT_TRUE(none.trace.empty());
    EXPECT_EQ(none.trace.to_string(), "");
}

TEST(StacktraceType, ComparisonAndHashing) {
    record first, second, other;
    trace_fixture::capture_three(first, second, other);
    ASSERT_GE(first.trace.size(), 4u);
    const st::stacktrace& a = first.trace;
    const st::stacktrace& b = second.trace;
    const st::stacktrace& c = other.trace;

    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    EXPECT_FALSE(a < b || b < a);
    EXPECT_EQ(std::hash<st::stacktrace>()(a), std::hash<st::stacktrace>()(b));

    // The same inner frames, then a different call site in capture_three.
    EXPECT_EQ(a[0], c[0]);
    EXPECT_EQ(a[1], c[1]);
    EXPECT_NE(a[2], c[2]);
    EXPECT_TRUE(a != c);
    EXPECT_NE(a < c, c < a);  // exactly one order holds
    EXPECT_EQ(a < c, a[2] < c[2]);
    EXPECT_EQ(a <= c, !(c < a));
    EXPECT_EQ(a >= c, !(a < c));
    EXPECT_EQ(a > c, c < a);
    EXPECT_NE(std::hash<st::stacktrace>()(a), std::hash<st::stacktrace>()(c));

    // A prefix orders first.
    record shallow;
    trace_fixture::known_caller(shallow, 0, 1);
    EXPECT_LT(shallow.trace, a);

    std::unordered_set<st::stacktrace::frame> frames;
    for (const st::stacktrace* t : {&a, &b, &c})
        for (const auto& f : *t) frames.insert(f);
    // Every frame of a once, plus c's own call site.
    EXPECT_EQ(frames.size(), a.size() + 1);

    EXPECT_EQ(st::stacktrace::frame(), st::stacktrace::frame());
    EXPECT_TRUE(st::stacktrace::frame().empty());
    EXPECT_EQ(st::stacktrace(), st::stacktrace());
}

TEST(StacktraceType, TextOfTraceAndFrame) {
    record r;
    trace_fixture::known_caller(r);
    ASSERT_GE(r.trace.size(), 2u);
    const std::string file = r.trace[0].source_file();
    const std::string first_line =
        " 0# " + capture_here_name() + " at " + file + ":" + std::to_string(r.capture_line);
    const std::string second_line =
        " 1# " + known_caller_name() + " at " + file + ":" + std::to_string(r.call_line);

    const std::string text = r.trace.to_string();
    EXPECT_EQ(text.substr(0, first_line.size() + 1 + second_line.size() + 1),
              first_line + "\n" + second_line + "\n");
    std::ostringstream streamed;
    streamed << r.trace;
    EXPECT_EQ(streamed.str(), text);

    std::ostringstream one;
    one << r.trace[1];
    EXPECT_EQ(one.str(), second_line.substr(4));
    EXPECT_EQ(r.trace[1].to_string(), second_line.substr(4));
}

TEST(StacktraceType, FromAddressesOfAnEarlierCapture) {
    const void* addresses[2] = {nullptr, nullptr};
    record r;
    trace_fixture::known_caller(r);
    ASSERT_GE(r.trace.size(), 2u);
    addresses[0] = r.trace[1].address();
    const st::stacktrace again = st::stacktrace::from_addresses(addresses, 2);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0], r.trace[1]);
    EXPECT_EQ(again[0].source_line(), static_cast<std::size_t>(r.call_line));
    EXPECT_TRUE(again[1].empty());
    EXPECT_EQ(again.to_string().substr(again.to_string().find('\n') + 1),
              " 1# 0x" + std::string(2 * sizeof(void*), '0') + "\n");

    // The address of an executing instruction is looked up as it is: the
    // first instruction of known_caller lies on the line that defines it,
    // while the byte before it belongs to the code in front.
    const void* entry[1] = {reinterpret_cast<const void*>(&trace_fixture::known_caller)};
    const st::stacktrace exact = st::stacktrace::from_addresses(entry, 1, true);
    ASSERT_EQ(exact.size(), 1u);
    EXPECT_EQ(exact[0].name(), known_caller_name());
    EXPECT_EQ(exact[0].source_line(), static_cast<std::size_t>(trace_fixture::known_caller_line));
    const st::stacktrace as_return = st::stacktrace::from_addresses(entry, 1);
    ASSERT_EQ(as_return.size(), 1u);
    EXPECT_NE(as_return[0].name(), known_caller_name());
}

}  // namespace

namespace {

// The C entry for code that finds the renderer at run time: the trace's
// text, cut to the room given and always terminated.
TEST(StacktraceType, RenderEntryWritesTheTraceText) {
    record r;
    trace_fixture::known_caller(r);
    ASSERT_GE(r.trace.size(), 2u);
    const void* addresses[2] = {r.trace[0].address(), r.trace[1].address()};
    const std::string expected = st::stacktrace::from_addresses(addresses, 2).to_string();
    ASSERT_FALSE(expected.empty());

    char text[4096];
    EXPECT_EQ(tarvik_stacktrace_render_frames(addresses, 2, 0, text, sizeof text), expected.size());
    EXPECT_EQ(std::string(text), expected);

    char small[11];
    EXPECT_EQ(tarvik_stacktrace_render_frames(addresses, 2, 0, small, sizeof small), 10u);
    EXPECT_EQ(std::string(small), expected.substr(0, 10));
    EXPECT_EQ(tarvik_stacktrace_render_frames(addresses, 2, 0, small, 0), 0u);
}

}  // namespace
