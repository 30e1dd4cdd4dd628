// Runs the guarded-stack program as a child process, with the sanitizers'
// own fault handlers off so that the monitor (or the default action) sees
// the faults, and reports how it ended.
#ifndef TARVIK_CONTEXT_TEST_POSIX_GUARDED_CHILD_HPP
#define TARVIK_CONTEXT_TEST_POSIX_GUARDED_CHILD_HPP

#include <signal.h>

#include <string>
#include <vector>

#include "child_process.hpp"

namespace guarded_child {

struct result {
    bool exited = false;   // ended by returning or exiting
    int exit_code = -1;    // when it exited
    bool faulted = false;  // ended by a memory-access fault
    std::string out, err;
    std::vector<std::string> out_lines;
};

inline result run(std::string const& scenario) {
    static tarvik_test::environment_changes const settings{
        {"ASAN_OPTIONS",
         "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0:use_sigaltstack=0:"
         "detect_leaks=0"},
        {"UBSAN_OPTIONS", "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0"},
        {"TSAN_OPTIONS", "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0"},
    };
    tarvik_test::child_result const c = tarvik_test::run_child(GUARDED_STACK_PROGRAM, {scenario}, settings);
    result r;
    r.exited = c.signal == 0;
    r.exit_code = c.exit_code;
    r.faulted = c.signal == SIGSEGV || c.signal == SIGBUS;
    r.out = c.out;
    r.err = c.err;
    r.out_lines = c.out_lines();
    return r;
}

}  // namespace guarded_child

#endif
