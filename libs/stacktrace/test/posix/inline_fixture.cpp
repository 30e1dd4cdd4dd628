// The tests read source lines of this file: its layout stays as written.
// clang-format off
// Built with -O2 and debug information (see CMakeLists).
#include "inline_fixture.hpp"

namespace trace_fixture {

volatile int after_the_inlined_call = 0;

__attribute__((noinline)) void caller_at_o2(record& out) {
    inlined_capture(out, __LINE__);
    after_the_inlined_call = 1;
}

}  // namespace trace_fixture
