// The command line of the configured debugger: validated, expanded with the
// process id and the ready descriptor, and split into arguments, all in
// fixed buffers (it may run inside a fault handler).
#ifndef TARVIK_EXECUTION_MONITOR_SRC_DEBUGGER_COMMAND_HPP
#define TARVIK_EXECUTION_MONITOR_SRC_DEBUGGER_COMMAND_HPP

#include <cstddef>

namespace tarvik::detail {

// Both the configured template and its expansion stay below this many
// characters (the terminator takes the last place).
constexpr std::size_t debugger_command_capacity = 200;
// A command of fewer than 200 characters has at most 100 words.
constexpr std::size_t debugger_max_arguments = debugger_command_capacity / 2;

// True when `format` is shorter than the capacity and holds nothing but
// plain characters, "%%" and at most two integer conversions (d, i, u, x, X
// or o, with optional flags "-+ 0#", a width below the capacity and the
// length "l", which registered debugger commands commonly use).
bool is_valid_debugger_format(char const* format) noexcept;

// Expands a valid `format` with `pid` and `ready_fd`, in this order, into
// `out`, each conversion given an argument of the type it names; false when
// the format is invalid or the result does not fit.
bool expand_debugger_command(char const* format, long pid, int ready_fd,
                             char (&out)[debugger_command_capacity]) noexcept;

// Splits `line` in place at blanks (double quotes group words, the quotes
// themselves are dropped) into `argv`, which gets a null terminator.
// Returns the number of words (0 for an empty line).
std::size_t split_debugger_command(char* line, char* (&argv)[debugger_max_arguments + 1]) noexcept;

}  // namespace tarvik::detail

#endif
