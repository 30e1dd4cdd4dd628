// A program run under the program entry; argv[1] names what its cpp_main
// does. The tests run it and check its exit code and standard streams.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include <tarvik/execution_monitor.hpp>

#include "faults.hpp"

namespace {

char** argv_given_to_entry = nullptr;

int cpp_main(int argc, char** argv) {
    std::string const what = argc > 1 ? argv[1] : "";
    if (what == "return0") return 0;
    if (what == "return3") return 3;
    if (what == "return-1") return -1;
    if (what == "same_argv") return argv == argv_given_to_entry ? 0 : 7;
    if (what == "throw_c_string") throw "something broke";
    if (what == "throw_std_string") throw std::string("text in a std::string");
    if (what == "throw_runtime_error") throw std::runtime_error("bad things");
    if (what == "throw_int") throw 42;
    if (what == "write_read_only") return faults::write_read_only_page(true);
    if (what == "read_null") return faults::read_null();
    if (what == "divide_integer_by_zero") return faults::divide_integer_by_zero();
    if (what == "divide_float_by_zero") return faults::divide_float_by_zero(true);
    if (what == "illegal_instruction") return faults::illegal_instruction();
    if (what == "overflow_stack") return faults::overflow_stack();
    if (what == "abort") std::abort();
    return 100;
}

// Runs the entry from a signal handler that is on the alternate signal
// stack already: the monitor cannot switch stacks there, a real failure of
// its preparation.
int handler_argc = 0;
char** handler_argv = nullptr;
void run_entry_in_handler(int) {
    int const code = tarvik::prg_exec_monitor_main(&cpp_main, handler_argc, handler_argv);
    std::exit(code);
}

int run_on_alternate_stack(int argc, char** argv) {
    static char stack_memory[256 * 1024];
    stack_t stack{};
    stack.ss_sp = stack_memory;
    stack.ss_size = sizeof(stack_memory);
    sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_handler = &run_entry_in_handler;
    action.sa_flags = SA_ONSTACK;
    sigaction(SIGUSR1, &action, nullptr);
    handler_argc = argc;
    handler_argv = argv;
    raise(SIGUSR1);
    return 99;  // not reached
}

}  // namespace

int main(int argc, char** argv) {
    argv_given_to_entry = argv;
    if (argc > 2 && std::strcmp(argv[2], "on_alternate_stack") == 0) return run_on_alternate_stack(argc, argv);
    return tarvik::prg_exec_monitor_main(&cpp_main, argc, argv);
}
