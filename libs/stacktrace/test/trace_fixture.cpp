// The tests read source lines of this file: its layout stays as written.
// clang-format off
// Built with debug information and without optimisation (see CMakeLists).
#include "trace_fixture.hpp"

namespace trace_fixture {

volatile int after_the_call = 0;

__attribute__((noinline)) void capture_here(record& out, int call_line, std::size_t skip,
                                            std::size_t max_depth) {
    out.trace = tarvik::stacktrace::stacktrace::current(skip, max_depth); out.capture_line = __LINE__;
    out.call_line = call_line;
}

int const known_caller_line = __LINE__ + 1;
__attribute__((noinline)) void known_caller(record& out, std::size_t skip, std::size_t max_depth) {
    capture_here(out, __LINE__, skip, max_depth);
    after_the_call = 1;  // code of the next line right after the return address
}

__attribute__((noinline)) void capture_three(record& first, record& second, record& other) {
    record* targets[2] = {&first, &second};
    for (record* target : targets) {
        known_caller(*target);
    }
    known_caller(other);
}

}  // namespace trace_fixture
