// tarvik/execution_monitor/prg_exec_monitor.hpp
//
// `prg_exec_monitor_main` runs a program's main logic under an
// `execution_monitor` and turns the outcome into report lines and an exit
// code. A program supplies `cpp_main` and returns the entry's result:
//
//   int cpp_main(int argc, char** argv) { ... }
//   int main(int argc, char** argv) { return tarvik::prg_exec_monitor_main(&cpp_main, argc, argv); }
//
// Report lines:
//   cpp_main returned r != 0   stdout: "\n**** error return code: r"            exit code 1
//   a failure was reported     stdout: "\n**** exception(code): text"           exit code 200
//   the monitor failed to start stdout: "\n**** failed to initialize execution monitor."
//                                       "\n**** expression at fault: ..."
//                                       "\n**** error(n): strerror text"        exit code 200
//   any failure                stderr: "******** errors detected; see standard output for details ********"
//   success                    stderr: "no errors detected" (unless TARVIK_PRG_MON_CONFIRM=no), exit code 0
//
// Environment: TARVIK_TEST_CATCH_SYSTEM_ERRORS=no leaves faults uncaught (the
// process then ends with the signal); TARVIK_PRG_MON_CONFIRM=no suppresses the
// confirmation line. Values are compared exactly ("NO" is not "no").
#ifndef TARVIK_EXECUTION_MONITOR_PRG_EXEC_MONITOR_HPP
#define TARVIK_EXECUTION_MONITOR_PRG_EXEC_MONITOR_HPP

#include <tarvik/execution_monitor/config.hpp>

namespace tarvik {

// Returns the exit code 0, 1 or 200. Exceptions other than the monitor's own
// cannot reach it (the monitor converts them). Not thread-safe: meant to be
// called once, from the process entry.
TARVIK_PRG_EXEC_MONITOR_DECL int prg_exec_monitor_main(int (*cpp_main)(int argc, char** argv), int argc,
                                                       char** argv);

}  // namespace tarvik

#endif  // TARVIK_EXECUTION_MONITOR_PRG_EXEC_MONITOR_HPP
