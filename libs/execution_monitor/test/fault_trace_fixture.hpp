// The tests read source lines of this file: its layout stays as written.
// clang-format off
// Faulting functions at known lines, for the trace the monitor attaches to a
// fault's report.
#ifndef TARVIK_EXECUTION_MONITOR_TEST_FAULT_TRACE_FIXTURE_HPP
#define TARVIK_EXECUTION_MONITOR_TEST_FAULT_TRACE_FIXTURE_HPP

namespace fault_trace_fixture {

// The lines of the faulting statements and of the calls to them.
extern int const write_line;
extern int const divide_line;
extern int const write_call_line;
extern int const divide_call_line;

// caller_of_write -> writes_through_null: writes to address 0x10.
int caller_of_write();
// caller_of_divide -> divides_by_zero: an integer division by zero.
int caller_of_divide();

// Writes to 0x10 with its frame pointer aimed at unmapped memory (the line
// of that statement in broken_chain_line).
int faults_with_a_broken_frame_chain();
extern int const broken_chain_line;

}  // namespace fault_trace_fixture

#endif
