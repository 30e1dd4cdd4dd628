// The program entry: a program's main logic under the monitor, its outcome
// as report lines and an exit code.
#include <tarvik/execution_monitor/prg_exec_monitor.hpp>

#include <cstdlib>
#include <cstring>
#include <iostream>

#include <tarvik/execution_monitor/execution_exception.hpp>
#include <tarvik/execution_monitor/execution_monitor.hpp>

namespace tarvik {
namespace {

constexpr char catch_system_errors_variable[] = "TARVIK_TEST_CATCH_SYSTEM_ERRORS";
constexpr char confirm_variable[] = "TARVIK_PRG_MON_CONFIRM";

constexpr int exit_success = 0;
constexpr int exit_failure = 1;              // cpp_main returned non-zero
constexpr int exit_exception_failure = 200;  // a failure was reported

// An unset variable reads as the empty value; the comparison is exact.
bool is_no(char const* variable) noexcept {
    char const* const value = std::getenv(variable);
    return value != nullptr && std::strcmp(value, "no") == 0;
}

// Calls the main function with the arguments unchanged.
struct cpp_main_caller {
    int (*main_function)(int, char**);
    int argc;
    char** argv;
    int operator()() const { return main_function(argc, argv); }
};

}  // namespace

int prg_exec_monitor_main(int (*cpp_main)(int argc, char** argv), int argc, char** argv) {
    int exit_code = exit_success;
    try {
        execution_monitor monitor;
        monitor.catch_system_errors = !is_no(catch_system_errors_variable);
        int const result = monitor.execute(function<int()>(cpp_main_caller{cpp_main, argc, argv}));
        if (result != 0) {
            std::cout << "\n**** error return code: " << result << std::endl;
            exit_code = exit_failure;
        }
    } catch (execution_exception const& e) {
        std::cout << "\n**** exception(" << static_cast<int>(e.code()) << "): " << e.what() << std::endl;
        exit_code = exit_exception_failure;
    } catch (system_error const& e) {
        std::cout << "\n**** failed to initialize execution monitor."
                  << "\n**** expression at fault: " << e.failed_expression << "\n**** error("
                  << e.error_number << "): " << std::strerror(e.error_number) << std::endl;
        exit_code = exit_exception_failure;
    }

    if (exit_code != exit_success) {
        std::cerr << "******** errors detected; see standard output for details ********" << std::endl;
    } else if (!is_no(confirm_variable)) {
        std::cerr.flush();
        std::cerr << "no errors detected" << std::endl;
    }
    return exit_code;
}

}  // namespace tarvik
