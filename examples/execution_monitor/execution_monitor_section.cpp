// The execution monitor: a function that faults and one that throws, each
// turned into one report instead of ending the program.
#include <stdexcept>

#include <tarvik/execution_monitor.hpp>

#include "showcase_section.hpp"

namespace {

int divide(int a, int b) { return a / b; }

volatile int zero = 0;
int volatile* volatile nowhere = nullptr;

__attribute__((noinline)) int read_through(int volatile* p) { return *p; }

void report(std::ostream& out, char const* title, tarvik::function<int()> const& f, bool with_trace = false) {
    tarvik::execution_monitor monitor;
    monitor.attach_fault_trace = with_trace;  // the faulting thread's trace follows the text
    try {
        int const result = monitor.execute(f);
        out << title << ": returned " << result << '\n';
    } catch (tarvik::execution_exception const& e) {
        out << title << ": failure " << static_cast<int>(e.code()) << ", \"" << e.what() << "\"\n";
    }
}

}  // namespace

SHOWCASE_SECTION(50, "execution monitor") {
    report(out, "42 / 6", [] { return divide(42, 6); });
    report(out, "42 / 0", [] { return divide(42, zero); });
    report(out, "null pointer read", [] { return *nowhere; });
    report(out, "throws", []() -> int { throw std::out_of_range("index 7 of 3"); });
    report(
        out, "null pointer read, with a trace", [] { return read_through(nowhere); }, true);
}
