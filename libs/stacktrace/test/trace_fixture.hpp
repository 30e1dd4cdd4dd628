// The tests read source lines of this file: its layout stays as written.
// clang-format off
// Known call sites for the tests of the public trace type: each records the
// source lines of its calls, so the expected lines come from the source.
#ifndef TARVIK_STACKTRACE_TEST_TRACE_FIXTURE_HPP
#define TARVIK_STACKTRACE_TEST_TRACE_FIXTURE_HPP

#include <cstddef>

#include <tarvik/stacktrace/stacktrace.hpp>

namespace trace_fixture {

struct record {
    tarvik::stacktrace::stacktrace trace;
    int capture_line = 0;  // the line of the call of current()
    int call_line = 0;     // the line of the call of the function that captured
};

// Captures with current(skip, max_depth) and records `call_line`.
void capture_here(record& out, int call_line, std::size_t skip, std::size_t max_depth);

// known_caller -> capture_here -> current(skip, max_depth). Built without
// optimisation: each return address lies on the line after its call, so only
// a lookup on the call instruction gives the call's line.
void known_caller(record& out, std::size_t skip = 0, std::size_t max_depth = 1000);
extern int const known_caller_line;  // the line that defines known_caller

// Captures twice from one place into `first` and `second` (equal traces),
// and once from another line into `other`.
void capture_three(record& first, record& second, record& other);

// Built with -O2: a header function inlined into caller_at_o2 captures.
void caller_at_o2(record& out);

// The file names (without directories) of the fixture's sources.
inline constexpr const char* caller_file = "trace_fixture.cpp";
inline constexpr const char* inlined_caller_file = "inline_fixture.cpp";
inline constexpr const char* inlined_header_file = "inline_fixture.hpp";

}  // namespace trace_fixture

#endif
