// Runs the guarded-stack program as a child process and reports how it
// ended.
#ifndef TARVIK_CONTEXT_TEST_WIN32_GUARDED_CHILD_HPP
#define TARVIK_CONTEXT_TEST_WIN32_GUARDED_CHILD_HPP

#include <windows.h>

#include <string>
#include <vector>

#include "../../../execution_monitor/test/win32/monitor_child.hpp"

namespace guarded_child {

struct result {
    bool exited = false;   // ended by returning or exiting
    int exit_code = -1;    // when it exited
    bool faulted = false;  // ended by an unhandled memory-access fault (guard page, access violation)
    std::string out, err;
    std::vector<std::string> out_lines;
};

inline result run(std::string const& scenario) {
    test_support::child_result const c = test_support::run_child(
        test_support::program_path(GUARDED_STACK_PROGRAM_NAME), {scenario}, {}, 120000);
    result r;
    r.faulted = c.exit_code == STATUS_GUARD_PAGE_VIOLATION || c.exit_code == STATUS_ACCESS_VIOLATION ||
                c.exit_code == STATUS_STACK_OVERFLOW;
    r.exited = !c.timed_out && !r.faulted;
    r.exit_code = static_cast<int>(c.exit_code);
    r.out = c.out;
    r.err = c.err;
    r.out_lines = c.out_lines();
    return r;
}

}  // namespace guarded_child

#endif
