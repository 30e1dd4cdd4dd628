// A program run under the program entry; argv[1] names what its cpp_main
// does. The tests run it and check its exit code and standard streams.
#include <cstdlib>
#include <stdexcept>
#include <string>

#include <tarvik/execution_monitor.hpp>

#include "faults.hpp"
#include "program_setup.hpp"

namespace {

// main sets this before the entry runs, so that the "same_argv" case can compare pointers.
char** argv_given_to_entry = nullptr;

int cpp_main(int argc, char** argv) {
    // With no argv[1], the empty name matches no case and cpp_main returns 100.
    std::string const what = argc > 1 ? argv[1] : "";
    if (what == "return0") return 0;
    if (what == "return3") return 3;
    if (what == "return-1") return -1;
    if (what == "same_argv") return argv == argv_given_to_entry ? 0 : 7;
    // The thrown value is a C string literal, not a std::string.
    if (what == "throw_c_string") throw "something broke";
    if (what == "throw_std_string") throw std::string("text in a std::string");
    if (what == "throw_runtime_error") throw std::runtime_error("bad things");
    if (what == "throw_int") throw 42;
    if (what == "write_read_only") return faults::write_read_only_page(true);
    if (what == "read_null") return faults::read_null();
    if (what == "divide_integer_by_zero") return faults::divide_integer_by_zero();
    // Passing true makes the function enable its own divide-by-zero trap, since the entry turns on
    // no traps.
    if (what == "divide_float_by_zero") return faults::divide_float_by_zero(true);
    if (what == "illegal_instruction") return faults::illegal_instruction();
    if (what == "overflow_stack") return faults::overflow_stack();
    // This ends the process directly, without returning to the entry.
    if (what == "abort") std::abort();
    // Any unknown name returns 100, a result no named case produces.
    return 100;
}

}  // namespace

int main(int argc, char** argv) {
    argv_given_to_entry = argv;
    prepare_program(argc, argv);
    // The entry calls cpp_main and turns its result, exception or fault into the exit code and
    // report lines that the tests check.
    return tarvik::prg_exec_monitor_main(&cpp_main, argc, argv);
}
