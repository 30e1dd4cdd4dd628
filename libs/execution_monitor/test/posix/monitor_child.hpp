// Runs a test program as a child process with a chosen environment and
// collects its exit status and both output streams (tests/support), with the
// sanitizers' own fault handlers switched off in the child.
#ifndef TARVIK_EXECUTION_MONITOR_TEST_POSIX_MONITOR_CHILD_HPP
#define TARVIK_EXECUTION_MONITOR_TEST_POSIX_MONITOR_CHILD_HPP

#include <string>
#include <vector>

#include "child_process.hpp"

namespace test_support {

using tarvik_test::child_result;
using tarvik_test::environment_changes;

// The sanitizers of the instrumented builds catch fault signals themselves;
// the monitor under test must see them, so the children run with those
// handlers off. The options are ignored by uninstrumented builds.
inline environment_changes const& sanitizer_settings() {
    static environment_changes const settings{
        {"ASAN_OPTIONS",
         "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0:use_sigaltstack=0:"
         "detect_leaks=0"},
        {"UBSAN_OPTIONS", "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0"},
        {"TSAN_OPTIONS", "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0"},
    };
    return settings;
}

inline child_result run_child(std::string const& program, std::vector<std::string> const& arguments,
                              environment_changes const& changes = {}) {
    environment_changes all = sanitizer_settings();
    for (auto const& [name, value] : changes) all[name] = value;
    return tarvik_test::run_child(program, arguments, all);
}

}  // namespace test_support

#endif
