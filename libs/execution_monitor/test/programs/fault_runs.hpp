// The report lines of the fault runners: one run under a monitor, told as
// "<kind> <text>" or "returned <n>".
#ifndef TARVIK_EXECUTION_MONITOR_TEST_PROGRAMS_FAULT_RUNS_HPP
#define TARVIK_EXECUTION_MONITOR_TEST_PROGRAMS_FAULT_RUNS_HPP

#include <cstdio>
#include <string>

#include <tarvik/execution_monitor.hpp>

#include "faults.hpp"

namespace fault_runs {

// Runs `f` and returns "<kind> <text>", or "returned <n>".
inline std::string report(tarvik::execution_monitor& monitor, tarvik::function<int()> const& f) {
    try {
        int const result = monitor.execute(f);
        return "returned " + std::to_string(result);
    } catch (tarvik::execution_exception const& e) {
        return std::to_string(static_cast<int>(e.code())) + " " + e.what().str();
    }
}

// Runs `f` and prints its report line.
inline void run(tarvik::execution_monitor& monitor, tarvik::function<int()> const& f) {
    std::printf("%s\n", report(monitor, f).c_str());
    std::fflush(stdout);
}

// The faults that take an argument, as run bodies.
inline int divide_float_by_zero() { return faults::divide_float_by_zero(false); }
inline int write_read_only() { return faults::write_read_only_page(false); }

// The fault kinds of the repeated runs. (A stack overflow costs Wine a
// fault per stack page on the way down: the table has its own.)
inline int (*const repeated_kinds[])() = {&faults::write_low_address, &faults::read_null,
                                          &faults::divide_integer_by_zero, &faults::illegal_instruction};

// A thousand monitored runs of the repeated fault kinds, each made a body by
// `body_of`; the process state (the system's ProcessState::now()) is checked
// after every run. Returns the exit status.
template <class ProcessState, class BodyOf>
int thousand_faults(tarvik::execution_monitor& monitor, ProcessState const& before, BodyOf body_of) {
    int reported = 0;
    for (int i = 0; i < 1000; ++i) {
        try {
            monitor.execute(body_of(repeated_kinds[i % 4]));
        } catch (tarvik::execution_exception const&) {
            ++reported;
        }
        if (std::string const d = ProcessState::now().difference(before); !d.empty()) {
            std::printf("%s differs after run %d\n", d.c_str(), i);
            return 1;
        }
    }
    std::printf("%d faults reported\n", reported);
    return 0;
}

// Floating-point traps without system errors: the division is caught, the
// access violation is not.
inline void fp_only(tarvik::execution_monitor& monitor) {
    monitor.catch_system_errors = false;
    monitor.detect_fp_exceptions = tarvik::fpe::divide_by_zero;
    run(monitor, &divide_float_by_zero);
    run(monitor, &faults::write_low_address);
}

}  // namespace fault_runs

#endif
