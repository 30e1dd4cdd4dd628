// The monitored test program as the program entry's tests run it (defined in
// posix/ and win32/): a child process whose cpp_main does what argv[1] names.
#ifndef TARVIK_EXECUTION_MONITOR_TEST_PROGRAM_ENTRY_HPP
#define TARVIK_EXECUTION_MONITOR_TEST_PROGRAM_ENTRY_HPP

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace program_entry {

// Variables to set (a value) or remove (no value) in the child's environment.
using environment_changes = std::map<std::string, std::optional<std::string>>;

struct program_run {
    long long exit_code = -1;  // when the program exited
    std::string out;           // standard output
    std::vector<std::string> out_lines;
    std::vector<std::string> err_lines;  // standard error, line by line
};

// Runs the program with argv[1] `what`, and with the monitor's two
// variables removed from the environment unless `env` sets them.
program_run run_program(std::string const& what, environment_changes env = {});

// Why the programs' faults cannot be seen here (a processor emulator that
// raises no floating-point traps), or null where they can.
char const* fault_skip_reason();

}  // namespace program_entry

#endif
