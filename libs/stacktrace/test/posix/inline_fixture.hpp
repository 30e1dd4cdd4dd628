// The tests read source lines of this file: its layout stays as written.
// clang-format off
// A header function that an optimising build inlines into its caller.
#ifndef TARVIK_STACKTRACE_TEST_INLINE_FIXTURE_HPP
#define TARVIK_STACKTRACE_TEST_INLINE_FIXTURE_HPP

#include "../trace_fixture.hpp"

namespace trace_fixture {

__attribute__((always_inline)) inline void inlined_capture(record& out, int call_line) {
    out.trace = tarvik::stacktrace::stacktrace::current(); out.capture_line = __LINE__;
    out.call_line = call_line;
}

}  // namespace trace_fixture

#endif
